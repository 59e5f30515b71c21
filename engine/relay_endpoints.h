#pragma once

#include <string_view>

#include <protocol/endpoints.h>

namespace nx::vms_server_plugins::analytics::sample {

// Whether the port of a TCP endpoint text is one that can be bound: "*" or a decimal number from
// 0 to 65535 (a line comment: the endpoint texts hold "/*").
//
// ZeroMQ casts the port to 16 bits without a check, so "tcp://*:70000" would quietly listen on
// 4464 and "tcp://*:-1" on 65535; such texts must be refused before they reach it.
bool hasBindablePort(std::string_view endpoint);

} // namespace nx::vms_server_plugins::analytics::sample
