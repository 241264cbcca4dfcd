#pragma once

#include "core/CoreExport.h"

#include <QString>

// Reachability without traffic: a host counts as reachable now when its name resolves and
// the routing table has a way to one of its addresses (a UDP socket connects, which sends
// nothing). Linux makes no connection on demand, so the "automatic connection" answer (1)
// never comes from here.
//
// 2: reachable now; 1: reachable through an automatic connection; 0: not, or the test failed.
int HowAmIReachingHost(const char* hostName);

// Whether the fixed, well-known host of the application's setting is reachable.
bool ConnectivityApproved();

// The host ConnectivityApproved asks about. Tests point it at a local name.
QString connectivityTestHost();
QUILL_CORE_EXPORT void setConnectivityTestHost(const QString& hostName);
