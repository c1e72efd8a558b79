// The engine's answer against a model of its reading: white space, one
// optional sign, decimal digits, the rest ignored, within the first
// AnswerBound bytes; a numeral beyond 32 bits at the nearest 32-bit limit.

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <string_view>

#include "Property.h"
#include "exchange/Exchange.h"

namespace {

struct Reading {
    int result;
    bool beyond32Bits; // the numeral read does not fit in 32 bits
};

Reading Model(std::string_view bytes)
{
    const bool cut = bytes.size() > AnswerBound;
    const std::string_view head = bytes.substr(0, AnswerBound);
    const size_t sign = head.find_first_not_of(" \t\n\v\f\r");
    if (sign == std::string_view::npos)
        return { cut ? AnswerNotNumber : AnswerEmpty, false };
    const size_t digits = sign + (head[sign] == '+' || head[sign] == '-');
    if (digits == head.size())
        return { cut ? AnswerNotNumber : AnswerEmpty, false };
    const size_t end = std::min(head.find_first_not_of("0123456789", digits), head.size());
    if (end == digits || (end == head.size() && cut))
        return { AnswerNotNumber, false };
    // from_chars takes a minus but not a plus.
    long long value = 0;
    const char* from = head.data() + (head[sign] == '-' ? sign : digits);
    if (std::from_chars(from, head.data() + end, value).ec == std::errc::result_out_of_range)
        value = head[sign] == '-' ? LLONG_MIN : LLONG_MAX;
    const bool beyond = value < INT_MIN || value > INT_MAX;
    return { int(std::clamp<long long>(value, INT_MIN, INT_MAX)), beyond };
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const int result = ParseAnswer(bytes);
    const Reading model = Model(bytes);
    Require(!model.beyond32Bits || result < 0 || result > 64, "no numeral outside 32 bits reads as a square or 0");
    Require(result == model.result, "the answer reads as the rules say");
    return 0;
}
