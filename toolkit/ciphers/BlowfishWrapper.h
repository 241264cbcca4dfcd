#pragma once

#include "core/CoreExport.h"

#include <QByteArray>
#include <QString>

// Blowfish-CBC through libcrypto, keyed with the SHA-1 digest of the pass phrase (UTF-8 bytes,
// 160-bit key). The plaintext gets one zero byte appended before encryption, which
// decryption removes again. MD5 digests come out as upper-case hexadecimal text.
//
// The shared IV is a fixed, program-wide value: it only keeps the ciphertexts of the string
// operations and IV method 4 reproducible. It is no protection for stored secrets.
class QUILL_CORE_EXPORT BlowfishWrapper
{
public:
    // IV choices of the data operations; any other value hands no IV to the library.
    enum IVMethod {
        IVMethodPassPhraseMD5 = 2, // first 8 bytes of the MD5 digest of the pass phrase
        IVMethodGiven = 3, // the 8 bytes the caller passes
        IVMethodShared = 4, // the shared IV
    };

    // Resets the shared IV to its fixed value.
    BlowfishWrapper();

    // Characters up to U+00FF become one byte each; a text with any character beyond that
    // has no 8-bit form and is refused (console line, null result). Uses the shared IV.
    QByteArray blowfishEncryptStringWithPassPhrase(const QString& text, const QString& passPhrase);
    // The decrypted bytes read one byte per character; null when nothing was decrypted.
    QString blowfishDecryptStringWithPassPhrase(const QByteArray& cipherText,
                                                const QString& passPhrase);

    // ivData is only read for IVMethodGiven: null means "none", and anything shorter than
    // 8 bytes is refused.
    QByteArray
    blowfishEncryptDataWithPassPhraseAndIVMethodWithIVData(const QByteArray& data,
                                                           const QString& passPhrase, int ivMethod,
                                                           const QByteArray& ivData = QByteArray());
    QByteArray
    blowfishDecryptDataWithPassPhraseAndIVMethodWithIVData(const QByteArray& cipherText,
                                                           const QString& passPhrase, int ivMethod,
                                                           const QByteArray& ivData = QByteArray());

    // Digest of the text's 8-bit bytes (one byte per character).
    static QString MD5String(const QString& text);
    static QString MD5Data(const QByteArray& data);

    // Round trips and a known digest; throws SelfTestFailure at the first mismatch.
    void blowfishWrapperTestSuite();

    static QByteArray sharedIV();
};
