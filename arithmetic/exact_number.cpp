#include "arithmetic/exact_number.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace zintrova {
namespace {

constexpr std::int64_t kExponentBound = 1'000'000'000'000'000;

// Beyond 10^400 every double is infinite and below 10^-400 every double is zero.
constexpr std::int64_t kBeyondDoubleRange = 400;

// A halfway point between two doubles needs at most 767 significant digits, so the first 800
// digits plus one nonzero "sticky" digit round exactly as the whole digit string does.
constexpr std::size_t kRoundingDigits = 800;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The reader sees the text with every skipped blank removed, without copying it.
class StrippedCursor {
  public:
    StrippedCursor(std::string_view text, SkippedBlanks skipped)
        : text_(text), skipCarriageReturn_(skipped == SkippedBlanks::AlsoCarriageReturn) {
        SkipRemoved();
    }

    char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

    void Advance() {
        ++pos_;
        SkipRemoved();
    }

  private:
    bool IsSkipped(char c) const {
        return c == ' ' || c == '\t' || c == '\n' || (c == '\r' && skipCarriageReturn_);
    }

    void SkipRemoved() {
        while (pos_ < text_.size() && IsSkipped(text_[pos_])) {
            ++pos_;
        }
    }

    std::string_view text_;
    bool skipCarriageReturn_;
    std::size_t pos_ = 0;
};

bool TakeSign(StrippedCursor& in) {
    const char c = in.Peek();
    if (c == '+' || c == '-') {
        in.Advance();
    }
    return c == '-';
}

// An exponent letter without digits after it is not part of the number, so it adds nothing.
std::int64_t ReadExponent(StrippedCursor& in) {
    const char letter = in.Peek();
    if (letter != 'E' && letter != 'e' && letter != 'D' && letter != 'd') {
        return 0;
    }
    in.Advance();
    const bool negative = TakeSign(in);
    std::int64_t value = 0;
    while (IsDigit(in.Peek())) {
        value = std::min(value * 10 + (in.Peek() - '0'), kExponentBound);
        in.Advance();
    }
    return negative ? -value : value;
}

} // namespace

ExactNumber ReadExactNumber(std::string_view text, SkippedBlanks skipped) {
    StrippedCursor in(text, skipped);
    ExactNumber number;
    number.negative = TakeSign(in);

    bool sawDigit = false;
    std::int64_t fractionDigits = 0;
    const auto takeDigits = [&](bool fraction) {
        for (char c = in.Peek(); IsDigit(c); c = in.Peek()) {
            sawDigit = true;
            fractionDigits += fraction ? 1 : 0;
            if (c != '0' || !number.digits.empty()) {
                number.digits.push_back(c);
            }
            in.Advance();
        }
    };
    takeDigits(false);
    if (in.Peek() == '.') {
        in.Advance();
        takeDigits(true);
    }
    if (!sawDigit) {
        return {};
    }
    const std::int64_t exponent = ReadExponent(in);

    const auto lastNonZero = number.digits.find_last_not_of('0');
    if (lastNonZero == std::string::npos) {
        number.digits.clear();
        return number;
    }
    const auto trailingZeros = static_cast<std::int64_t>(number.digits.size() - 1 - lastNonZero);
    number.digits.resize(lastNonZero + 1);
    number.scale = exponent - fractionDigits + trailingZeros;
    return number;
}

double ToDouble(const ExactNumber& number) {
    const double sign = number.negative ? -1.0 : 1.0;
    if (number.digits.empty()) {
        return sign * 0.0;
    }
    const auto count = static_cast<std::int64_t>(number.digits.size());
    const std::int64_t leadingPower = number.scale + count - 1;
    if (leadingPower > kBeyondDoubleRange) {
        return sign * HUGE_VAL;
    }
    if (leadingPower < -kBeyondDoubleRange) {
        return sign * 0.0;
    }

    // std::from_chars rounds correctly and ignores the C locale, unlike strtod.
    std::string text = number.digits.substr(0, kRoundingDigits);
    std::int64_t exponent = number.scale + (count - static_cast<std::int64_t>(text.size()));
    if (number.digits.size() > kRoundingDigits) {
        // The dropped digits end in a nonzero digit, since trailing zeros were removed.
        text.push_back('1');
        --exponent;
    }
    text += 'e';
    text += std::to_string(exponent);

    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        value = leadingPower > 0 ? HUGE_VAL : 0.0;
    }
    return sign * value;
}

} // namespace zintrova
