#pragma once

#include <string_view>

namespace zintrova {

// Texts are UTF-8 exactly as the user typed them. The decimal point is "." in every locale.

/// True when "," occurs anywhere; no other grouping character is looked for.
bool ContainsComma(std::string_view text);

/// True when the whole text, apart from spaces, tabs, carriage returns and line feeds before and
/// after it, is one plain decimal number: optional sign, ASCII digits with at most one ".", at
/// least one digit, optional exponent (E or e, optional sign, digits).
bool IsNumericText(std::string_view text);

/// The number the text begins with, after every space, tab and line feed is removed; exponents
/// may use E or D in either case; a text that does not begin with a number reads as 0. A value
/// beyond the range of a double reads as +/-HUGE_VAL.
double ReadNumber(std::string_view text);

/// ReadNumber that also removes carriage returns: the check command's reading, so that it skips
/// the same blanks as IsNumericText and reads the number that test accepted.
double ReadCheckedNumber(std::string_view text);

enum class EntryOutcome { Ignored, RefusedComma, RefusedInvalid, Accepted };

struct EntryDecision {
    EntryOutcome outcome;
    /// The number read (ReadCheckedNumber for the check command, ReadNumber for the generate
    /// command) wherever the rule order has read it by the time it decides, else 0.
    double value;
};

/// The check command reads the number before any test, so every outcome but Ignored carries it.
EntryDecision ApplyCheckRules(std::string_view text);

/// The generate command tests for a comma before it reads the bound, and refuses a bound below 3.
EntryDecision ApplyGenerateRules(std::string_view text);

} // namespace zintrova
