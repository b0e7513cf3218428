// The designation codec: packed and unpacked MPC designations of numbered minor planets, provisional minor
// planets, comets and planetary satellites, the detection of the direction and the three conversion modes.
//
// Every text in and out is valid UTF-8. A designation that does not convert is data, never an exception: the
// building blocks return Expected<T, ConversionError>, and the three modes always return a result.
//
// This header gathers the codec's topic headers; include one of them alone where that is all a file needs.
#pragma once

#include "mpc_packed/comet.hpp"
#include "mpc_packed/convert.hpp"
#include "mpc_packed/numbers.hpp"
#include "mpc_packed/provisional.hpp"
#include "mpc_packed/result.hpp"
#include "mpc_packed/rules.hpp"
#include "mpc_packed/satellite.hpp"
#include "mpc_packed/text.hpp"
#include "mpc_packed/unicode.hpp"
