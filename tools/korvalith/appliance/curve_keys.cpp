/*
 * Makes, completes and checks CURVE key pairs in text form through ZeroMQ's own functions, which
 * write into fixed local buffers.
 */
#include "curve_keys.h"

#include <cerrno>
#include <cstdint>

#include <zmq.hpp>

#include <protocol/curve_key.h>

namespace korvalith::tool {

namespace {

namespace sample = nx::vms_server_plugins::analytics::sample;

/** Room for a key's text and the terminating zero that ZeroMQ writes after it. */
using KeyText = char[sample::kCurveKeyTextLength + 1];

} // namespace

bool isUsableCurveKey(const std::string& text)
{
    std::uint8_t key[32];
    // The text check must come first: zmq_z85_decode() writes four bytes for every five
    // characters, so 40 characters fill the 32 bytes exactly.
    return sample::isCurveKeyText(text) && zmq_z85_decode(key, text.c_str()) != nullptr;
}

CurveKeyPair newCurveKeyPair()
{
    KeyText publicKey{};
    KeyText secretKey{};
    if (zmq_curve_keypair(publicKey, secretKey) != 0)
        throw zmq::error_t();
    return {publicKey, secretKey};
}

CurveKeyPair curveKeyPairOf(const std::string& secretKey)
{
    if (!isUsableCurveKey(secretKey))
    {
        // zmq::error_t takes its code from errno when constructed.
        errno = EINVAL;
        throw zmq::error_t();
    }
    KeyText publicKey{};
    if (zmq_curve_public(publicKey, secretKey.c_str()) != 0)
        throw zmq::error_t();
    return {publicKey, secretKey};
}

} // namespace korvalith::tool
