#include "arithmetic/number_entry.hpp"

#include "arithmetic/exact_number.hpp"

namespace zintrova {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t SkipDigits(std::string_view text, std::size_t& pos) {
    const std::size_t start = pos;
    while (pos < text.size() && IsDigit(text[pos])) {
        ++pos;
    }
    return pos - start;
}

void SkipSign(std::string_view text, std::size_t& pos) {
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        ++pos;
    }
}

} // namespace

bool ContainsComma(std::string_view text) {
    return text.find(',') != std::string_view::npos;
}

bool IsNumericText(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && IsBlank(text[pos])) {
        ++pos;
    }
    SkipSign(text, pos);
    std::size_t digits = SkipDigits(text, pos);
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        digits += SkipDigits(text, pos);
    }
    if (digits == 0) {
        return false;
    }
    if (pos < text.size() && (text[pos] == 'E' || text[pos] == 'e')) {
        ++pos;
        SkipSign(text, pos);
        if (SkipDigits(text, pos) == 0) {
            return false;
        }
    }
    while (pos < text.size() && IsBlank(text[pos])) {
        ++pos;
    }
    return pos == text.size();
}

double ReadNumber(std::string_view text) {
    return ToDouble(ReadExactNumber(text));
}

double ReadCheckedNumber(std::string_view text) {
    return ToDouble(ReadExactNumber(text, SkippedBlanks::AlsoCarriageReturn));
}

EntryDecision ApplyCheckRules(std::string_view text) {
    if (text.empty()) {
        return {EntryOutcome::Ignored, 0.0};
    }
    const double n = ReadCheckedNumber(text);
    if (ContainsComma(text)) {
        return {EntryOutcome::RefusedComma, n};
    }
    if (!IsNumericText(text)) {
        return {EntryOutcome::RefusedInvalid, n};
    }
    return {EntryOutcome::Accepted, n};
}

EntryDecision ApplyGenerateRules(std::string_view text) {
    if (text.empty()) {
        return {EntryOutcome::Ignored, 0.0};
    }
    if (ContainsComma(text)) {
        return {EntryOutcome::RefusedComma, 0.0};
    }
    const double bound = ReadNumber(text);
    if (bound < 3) {
        return {EntryOutcome::RefusedInvalid, bound};
    }
    return {EntryOutcome::Accepted, bound};
}

} // namespace zintrova
