#pragma once

#include <openssl/evp.h>
#include <openssl/provider.h>

#include "toolkit/modules/ModuleEntry.h"

// The "crypto" module: libcrypto, whose relocation is a large share of start-up, mapped only
// by what encrypts or digests. The table holds libcrypto's own functions.
struct CryptoService
{
    QuillModuleHeader header;
    decltype(&OSSL_PROVIDER_load) providerLoad;
    decltype(&EVP_CIPHER_fetch) cipherFetch;
    decltype(&EVP_Digest) digest;
    decltype(&EVP_sha1) sha1;
    decltype(&EVP_md5) md5;
    decltype(&EVP_CIPHER_CTX_new) contextNew;
    decltype(&EVP_CIPHER_CTX_free) contextFree;
    decltype(&EVP_CipherInit_ex) cipherInit;
    decltype(&EVP_CIPHER_CTX_set_key_length) setKeyLength;
    decltype(&EVP_CipherUpdate) cipherUpdate;
    decltype(&EVP_CipherFinal_ex) cipherFinal;
};
