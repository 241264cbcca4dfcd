/*
 * Encrypts and decrypts text and bytes with Blowfish-CBC and makes MD5 digests, calling libcrypto
 * through a table of functions from a loadable module. The public methods pick an IV and pass it
 * to encrypt or decrypt, which build a keyed context with makeContext and push the input through
 * runCipher. blowfishCipher loads the providers once and has to run before a digest or context is
 * made. Failures travel upwards as null results, with a console line in several cases. The shared
 * IV is the one piece of state that belongs to the whole program rather than to a call.
 */
#include "toolkit/ciphers/BlowfishWrapper.h"

#include "toolkit/ciphers/MathMan.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/modules/CryptoService.h"
#include "toolkit/modules/ModuleLoader.h"

#include <array>
#include <memory>
#include <mutex>
#include "toolkit/scripting/SelfTestFailure.h"

namespace {

// Blowfish works on 64-bit blocks, so this is also the IV length and the most that padding can
// add.
constexpr int kBlockSize = 8;
// The size of a SHA-1 digest. It differs from the library's 16-byte default for Blowfish, so
// makeContext sets it explicitly.
constexpr int kKeyLength = 20;

// Reset by every new wrapper; see the class comment for what it is (not) good for.
const std::array<unsigned char, kBlockSize> kFixedIV = {0x51, 0x75, 0x69, 0x6C,
                                                        0x6C, 0x6D, 0x65, 0x72};
std::array<unsigned char, kBlockSize> g_sharedIV = kFixedIV;

// libcrypto, from the module that carries it; nullptr when the module cannot be loaded (the
// loader has said why in the log).
const CryptoService* crypto()
{
    // The static keeps the first answer, nullptr included, so a failed load is not tried again.
    static const CryptoService* const table =
        ModuleLoader::table<CryptoService>(QStringLiteral("crypto"));
    return table;
}

// OpenSSL 3 keeps Blowfish in the legacy provider; loading any provider explicitly stops the
// default one from loading by itself, so both are loaded, once, for the whole program.
const EVP_CIPHER* blowfishCipher()
{
    // Stays nullptr when the module or the cipher is missing. As call_once does not repeat a
    // finished attempt, callers then get nullptr for the rest of the run.
    static const EVP_CIPHER* cipher = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        if (!crypto())
            return;
        // A provider that fails to load is reported but does not end the setup; the fetch below
        // decides whether Blowfish can be used.
        if (!crypto()->providerLoad(nullptr, "legacy"))
            Console::log("BlowfishWrapper", "blowfishCipher", Console::Error,
                         QStringLiteral("could not load the OpenSSL legacy provider"));
        if (!crypto()->providerLoad(nullptr, "default"))
            Console::log("BlowfishWrapper", "blowfishCipher", Console::Error,
                         QStringLiteral("could not load the OpenSSL default provider"));
        cipher = crypto()->cipherFetch(nullptr, "BF-CBC", nullptr);
        if (!cipher)
            Console::log("BlowfishWrapper", "blowfishCipher", Console::Error,
                         QStringLiteral("BF-CBC is not available"));
    });
    return cipher;
}

enum class DigestKind { Sha1, Md5 };

QByteArray digest(DigestKind kind, const QByteArray& bytes)
{
    blowfishCipher(); // providers first: digests come from the default provider
    if (!crypto())
        return {};
    // EVP_MAX_MD_SIZE has room for either digest; outLength then says how much was filled, 20
    // bytes for SHA-1 and 16 for MD5.
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int outLength = 0;
    if (!crypto()->digest(bytes.constData(), static_cast<size_t>(bytes.size()), out, &outLength,
                          kind == DigestKind::Md5 ? crypto()->md5() : crypto()->sha1(), nullptr))
        return {};
    return QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(outLength));
}

QByteArray passPhraseBytes(const QString& passPhrase)
{
    // Both the key and the IV of IVMethodPassPhraseMD5 are derived from these bytes. Another
    // encoding would make existing ciphertexts with non-ASCII pass phrases unreadable.
    return passPhrase.toUtf8();
}

struct CipherContextFree
{
    // unique_ptr does not call its deleter for a null pointer, so a context exists here and with
    // it the crypto table it was made from.
    void operator()(EVP_CIPHER_CTX* context) const { crypto()->contextFree(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// Sets up Blowfish-CBC with a 160-bit key; iv may be null (the library's default then).
CipherContext makeContext(const QString& passPhrase, const unsigned char* iv, bool encrypt)
{
    // A cipher implies a loaded module, so this one check also covers the crypto() calls below.
    const EVP_CIPHER* cipher = blowfishCipher();
    if (!cipher)
        return {};
    const QByteArray key = digest(DigestKind::Sha1, passPhraseBytes(passPhrase));
    CipherContext context(crypto()->contextNew());
    const int enc = encrypt ? 1 : 0;
    // The order matters: the first cipherInit sets cipher and direction without a key, then the
    // key length is raised to 20, and the second cipherInit loads key and IV. Loading the key
    // first would use the default length. An empty digest is caught by the size check.
    if (!context || key.size() != kKeyLength
        || !crypto()->cipherInit(context.get(), cipher, nullptr, nullptr, nullptr, enc)
        || !crypto()->setKeyLength(context.get(), kKeyLength)
        || !crypto()->cipherInit(context.get(), nullptr, nullptr,
                                 reinterpret_cast<const unsigned char*>(key.constData()), iv, enc))
        return {};
    return context;
}

// Runs the whole input through; finalOk tells whether the padding step succeeded.
QByteArray runCipher(EVP_CIPHER_CTX* context, const QByteArray& input, bool* finalOk)
{
    // One block more than the input covers both the update and the final step. Encrypting 45 bytes
    // reserves 53: the update writes 40, the padded last block 8, 48 together.
    QByteArray output(input.size() + kBlockSize, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(output.data());
    int written = 0;
    if (!crypto()->cipherUpdate(context, out, &written,
                                reinterpret_cast<const unsigned char*>(input.constData()),
                                static_cast<int>(input.size()))) {
        *finalOk = false;
        return {};
    }
    int finalWritten = 0;
    *finalOk = crypto()->cipherFinal(context, out + written, &finalWritten) == 1;
    // After a failed final step just the bytes from the update count; the rest of the buffer is
    // uninitialized and is cut off.
    output.truncate(written + (*finalOk ? finalWritten : 0));
    return output;
}

QByteArray encrypt(const QByteArray& plain, const QString& passPhrase, const unsigned char* iv)
{
    CipherContext context = makeContext(passPhrase, iv, true);
    if (!context)
        return {};
    // The zero byte goes into a copy and counts towards the padding: 7 bytes become 8 and encrypt
    // to 16, and empty data still give one block of 8.
    QByteArray framed = plain;
    framed.append('\0');
    bool finalOk = false;
    QByteArray output = runCipher(context.get(), framed, &finalOk);
    // Unlike decrypt, nothing partial is handed out when the final step fails.
    return finalOk ? output : QByteArray();
}

// Goes on with what was produced when the padding step fails (wrong key, damaged data).
QByteArray decrypt(const QByteArray& cipherText, const QString& passPhrase, const unsigned char* iv,
                   void (*reportFinalFailure)())
{
    CipherContext context = makeContext(passPhrase, iv, false);
    if (!context)
        return {};
    bool finalOk = false;
    QByteArray output = runCipher(context.get(), cipherText, &finalOk);
    // Reporting is left to the caller because the string and data operations log different
    // messages.
    if (!finalOk)
        reportFinalFailure();
    // Null means that nothing was decrypted. An encrypted empty text is different: it arrives as
    // the single zero byte and becomes empty but not null.
    if (output.isEmpty())
        return {};
    output.chop(1); // the zero byte appended when encrypting
    return output;
}

// The IV of the data operations; ok false when the method cannot be served.
const unsigned char* chooseIV(int ivMethod, const QByteArray& ivData, const QString& passPhrase,
                              QByteArray& storage, bool* ok)
{
    *ok = true;
    // The pointer returned may lead into storage or ivData, so both have to outlive the setup of
    // the context.
    switch (ivMethod) {
    case BlowfishWrapper::IVMethodPassPhraseMD5:
        // The MD5 digest has 16 bytes, of which the first 8 serve as IV.
        storage = digest(DigestKind::Md5, passPhraseBytes(passPhrase)).left(kBlockSize);
        return reinterpret_cast<const unsigned char*>(storage.constData());
    case BlowfishWrapper::IVMethodGiven:
        // Just the first 8 bytes are used as IV, so longer data are accepted and shorter data
        // would be read past their end.
        if (ivData.isNull() || ivData.size() < kBlockSize) {
            *ok = false;
            return nullptr;
        }
        return reinterpret_cast<const unsigned char*>(ivData.constData());
    case BlowfishWrapper::IVMethodShared: return g_sharedIV.data();
    // nullptr with ok still true means "no IV given", unlike the refusal above, which clears ok.
    default: return nullptr;
    }
}

QString hexOfDigest(const QByteArray& bytes)
{
    // If the digest cannot be made, its empty bytes come out as an empty text.
    return MathMan::hexStringFromBytes(digest(DigestKind::Md5, bytes));
}

} // namespace

BlowfishWrapper::BlowfishWrapper()
{
    // This changes program-wide state, so creating a wrapper affects the string operations of
    // existing ones too.
    g_sharedIV = kFixedIV;
}

QByteArray BlowfishWrapper::sharedIV()
{
    return QByteArray(reinterpret_cast<const char*>(g_sharedIV.data()), kBlockSize);
}

QByteArray BlowfishWrapper::blowfishEncryptStringWithPassPhrase(const QString& text,
                                                                const QString& passPhrase)
{
    // The check comes before toLatin1, which would replace such characters without telling. U+00E9
    // passes and becomes the byte E9; U+20AC is refused, as are characters stored as surrogate
    // pairs.
    for (QChar c : text) {
        if (c.unicode() > 0xFF) {
            Console::log("BlowfishWrapper", "blowfishEncryptString", Console::Error,
                         QStringLiteral("text has no 8-bit form"));
            return {};
        }
    }
    return encrypt(text.toLatin1(), passPhrase, g_sharedIV.data());
}

QString BlowfishWrapper::blowfishDecryptStringWithPassPhrase(const QByteArray& cipherText,
                                                             const QString& passPhrase)
{
    // decrypt takes a plain function pointer, so this lambda must not capture anything.
    const QByteArray plain = decrypt(cipherText, passPhrase, g_sharedIV.data(), [] {
        Console::log("BlowfishWrapper", "blowfishDecryptString",
                     QStringLiteral("EVP_DecryptFinal:FAILED:err:0"));
    });
    if (plain.isNull())
        return {};
    return QString::fromLatin1(plain);
}

QByteArray BlowfishWrapper::blowfishEncryptDataWithPassPhraseAndIVMethodWithIVData(
    const QByteArray& data, const QString& passPhrase, int ivMethod, const QByteArray& ivData)
{
    // Declared out here because iv may point into it until encrypt returns.
    QByteArray storage;
    bool ok = false;
    const unsigned char* iv = chooseIV(ivMethod, ivData, passPhrase, storage, &ok);
    if (!ok) {
        Console::log("BlowfishWrapper", "blowfishEncryptData", Console::Error,
                     QStringLiteral("inIVData == nil"));
        return {};
    }
    return encrypt(data, passPhrase, iv);
}

QByteArray BlowfishWrapper::blowfishDecryptDataWithPassPhraseAndIVMethodWithIVData(
    const QByteArray& cipherText, const QString& passPhrase, int ivMethod, const QByteArray& ivData)
{
    // Has to live as long as iv, as in the encrypting method. Method, pass phrase and given IV
    // must match those used for encryption; with IVMethodPassPhraseMD5 the pass phrase alone is
    // enough.
    QByteArray storage;
    bool ok = false;
    const unsigned char* iv = chooseIV(ivMethod, ivData, passPhrase, storage, &ok);
    if (!ok) {
        Console::log("BlowfishWrapper", "blowfishDecryptData", Console::Error,
                     QStringLiteral("provided IV == nil"));
        return {};
    }
    return decrypt(cipherText, passPhrase, iv, [] {
        Console::log("BlowfishWrapper", "blowfishDecryptData", Console::Error,
                     QStringLiteral("err != 1:0"));
    });
}

QString BlowfishWrapper::MD5String(const QString& text)
{
    // The text is hashed as Latin-1, whereas pass phrases are hashed as UTF-8: U+00E9 is the one
    // byte E9 here but C3 A9 there, so the digests differ.
    return hexOfDigest(text.toLatin1());
}

QString BlowfishWrapper::MD5Data(const QByteArray& data)
{
    const QString result = hexOfDigest(data);
    // The digest is also written to the console, which MD5String does not do.
    Console::log("BlowfishWrapper", "MD5String", result);
    return result;
}

void BlowfishWrapper::blowfishWrapperTestSuite()
{
    const QString text = QStringLiteral("The quick brown fox jumps over the lazy dog.");
    const QString passPhrase = QStringLiteral("Quillmere self-test pass phrase");
    // Throws, so a failed check ends the suite and the later checks do not run.
    auto fail = [](const QString& format, const QString& expected, const QString& actual) {
        throw SelfTestFailure(format.arg(expected, actual));
    };

    // Covers the shared IV. A missing module or cipher shows up here as well, since the null
    // result differs from the text.
    const QString stringBack = blowfishDecryptStringWithPassPhrase(
        blowfishEncryptStringWithPassPhrase(text, passPhrase), passPhrase);
    if (stringBack != text)
        fail(QStringLiteral("blowfishWrapperTestSuite:encrypt/decrypt string:FAIL:"
                            "(expected/actual):\n%1\n%2"),
             text, stringBack);
    Console::log("BlowfishWrapper", "blowfishWrapperTestSuite",
                 QStringLiteral("encrypt/decrypt string:PASS"));

    // Covers the IV taken from the pass phrase and the byte interface, which skips the 8-bit
    // check.
    const QByteArray data = text.toLatin1();
    const QByteArray dataBack = blowfishDecryptDataWithPassPhraseAndIVMethodWithIVData(
        blowfishEncryptDataWithPassPhraseAndIVMethodWithIVData(data, passPhrase,
                                                               IVMethodPassPhraseMD5),
        passPhrase, IVMethodPassPhraseMD5);
    if (dataBack != data)
        fail(QStringLiteral("blowfishWrapperTestSuite:encrypt/decrypt data:FAIL:"
                            "(expected/actual):\n%1\n%2"),
             QString::fromLatin1(data), QString::fromLatin1(dataBack));
    Console::log("BlowfishWrapper", "blowfishWrapperTestSuite",
                 QStringLiteral("encrypt/decrypt data:PASS"));

    // A fixed digest tests the library against a known answer, which a round trip cannot do; the
    // comparison depends on upper-case digits.
    const QString expectedDigest = QStringLiteral("E4D909C290D0FB1CA068FFADDF22CBD0");
    const QString actualDigest = MD5String(text);
    if (actualDigest != expectedDigest)
        fail(QStringLiteral("BlowfishWrapper:blowfishWrapperTestSuite:MD5:FAIL:"
                            "(expected/actual):\n%1\n%2"),
             expectedDigest, actualDigest);
    Console::log("BlowfishWrapper", "blowfishWrapperTestSuite", QStringLiteral("MD5:PASS"));
}
