#pragma once

#include <QNetworkAccessManager>

#include <functional>
#include <memory>

// Where every load gets its QNetworkAccessManager: the URL-loading data objects share one
// for the whole process, each blocking exchange makes its own (so no cookie or credential
// passes from one exchange to the next). Tests put in managers whose replies they script.
namespace NetworkAccess {

using Maker = std::function<std::unique_ptr<QNetworkAccessManager>()>;

// The main thread's shared manager, made on first use.
QNetworkAccessManager& shared();
// A manager of its own for one exchange.
std::unique_ptr<QNetworkAccessManager> make();
// Makes every manager from here on with `maker` (empty: Qt's own); the shared one is made
// again on its next use.
void setMaker(Maker maker);

} // namespace NetworkAccess
