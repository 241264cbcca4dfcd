#pragma once

#include "toolkit/network/HttpTransfer.h"

// Network answers a test scripts, for endings a real socket never shows: an answer that ends
// without any failure although its body is short of its declared length. While one lives,
// every exchange through HttpTransfer is answered by the script.
//
//     StandInNetwork network([](const HttpTransfer::Request&) {
//         return StandInNetwork::Reply{200, {{"Content-Length", "4000"}}, QByteArray(100, 'x')};
//     });
class StandInNetwork
{
public:
    using Reply = HttpTransfer::StandInReply;
    using Script = HttpTransfer::StandIn;

    explicit StandInNetwork(Script script) { HttpTransfer::setStandIn(std::move(script)); }
    ~StandInNetwork() { HttpTransfer::setStandIn({}); }
    StandInNetwork(const StandInNetwork&) = delete;
    StandInNetwork& operator=(const StandInNetwork&) = delete;
};
