#pragma once

#include <string>

namespace korvalith::tool {

/**
 * CURVE key pairs as an appliance holds them, in their text form (Z85, 40 characters each; see
 * protocol/curve_key.h): made new by ZeroMQ, or the public half worked out from a given secret
 * key. Plain functions; any thread may call them.
 */
struct CurveKeyPair
{
    std::string publicKey;
    std::string secretKey;
};

/**
 * Whether ZeroMQ takes the text as a key: a key's text (isCurveKeyText()) whose every group of
 * five characters stands for a value that fits in 32 bits.
 */
bool isUsableCurveKey(const std::string& text);

/** A new key pair; throws zmq::error_t where ZeroMQ was built without CURVE. */
CurveKeyPair newCurveKeyPair();

/**
 * The pair of which `secretKey` is the secret half; throws zmq::error_t where ZeroMQ has no
 * CURVE, or for a text that is not a key.
 */
CurveKeyPair curveKeyPairOf(const std::string& secretKey);

} // namespace korvalith::tool
