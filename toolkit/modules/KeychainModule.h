#pragma once

#include "toolkit/keychain/SecretStore.h"
#include "toolkit/modules/ModuleEntry.h"

// A failure of the Secret Service, for the caller to report: the call that failed and why.
struct KeychainModuleError
{
    const char* method = nullptr;
    QString message;
};

// The "keychain" module: the Secret Service through libsecret, answering with SecretStore's
// result codes (see LibsecretSecretStore). A NotAvailable answer fills the error.
struct KeychainModule
{
    QuillModuleHeader header;
    int (*addItem)(const KeychainItem& item, KeychainModuleError* error);
    int (*findItem)(KeychainItem::Kind kind, const QString& service, const QString& account,
                    KeychainItem* found, KeychainModuleError* error);
    int (*changePassword)(const KeychainItem& found, const QByteArray& password,
                          KeychainModuleError* error);
    int (*deleteItem)(const KeychainItem& found, KeychainModuleError* error);
};
