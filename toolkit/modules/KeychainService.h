#pragma once

#include "toolkit/keychain/SecretStore.h"
#include "toolkit/modules/ModuleEntry.h"

// A failure of the Secret Service, for the caller to report: the call that failed and why.
struct KeychainServiceError
{
    const char* method = nullptr;
    QString message;
};

// What the "keychain" module offers: the Secret Service through libsecret, answering with
// SecretStore's result codes (see LibsecretSecretStore). A NotAvailable answer fills the error.
struct KeychainService
{
    QuillModuleHeader header;
    int (*addItem)(const KeychainItem& item, KeychainServiceError* error);
    int (*findItem)(KeychainItem::Kind kind, const QString& service, const QString& account,
                    KeychainItem* found, KeychainServiceError* error);
    int (*changePassword)(const KeychainItem& found, const QByteArray& password,
                          KeychainServiceError* error);
    int (*deleteItem)(const KeychainItem& found, KeychainServiceError* error);
};
