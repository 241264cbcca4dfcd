/*
 * Gathers OpenSSL's provider, digest and cipher functions in one table of pointers and passes it
 * to the module entry macro.
 */
#include "toolkit/modules/CryptoService.h"

namespace {

// Values are matched by position: EVP_sha1 and EVP_md5 share a signature, so swapping them would
// still compile.
const CryptoService table = {{QuillModuleInterfaceVersion, "crypto"},
                             OSSL_PROVIDER_load,
                             EVP_CIPHER_fetch,
                             EVP_Digest,
                             EVP_sha1,
                             EVP_md5,
                             EVP_CIPHER_CTX_new,
                             EVP_CIPHER_CTX_free,
                             EVP_CipherInit_ex,
                             EVP_CIPHER_CTX_set_key_length,
                             EVP_CipherUpdate,
                             EVP_CipherFinal_ex};

} // namespace

QUILL_MODULE_ENTRY(table)
