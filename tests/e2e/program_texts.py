"""The program's own texts and list bytes, as the end-to-end tests expect them, on any system."""

import sys

TITLE = "Zintrova '95"
BUSY_CAPTION = "Thinking...please wait."
CHECK_PROMPT = "Which number do you wish to check for primality? (Enter number without commas)"
GENERATE_PROMPT = (
    "Generate primes between 2 and what number?  (This may take a while for upper bounds > 10000)"
    "  These numbers will be saved to primes.txt.  Note that commas should not be included in"
    " your input."
)
CHECK_COMMA = "I said NOT to use commas!  Is that asking too much?"
GENERATE_COMMA = (
    "Look...am I asking too much when I request that you not use commas?  Let me repeat: do NOT"
    " use commas in your input!"
)
INVALID = "Invalid input, pal!"
DONE = "Primes successfully generated"
GENERATE_BUTTON = "Generate Primes"
CHECK_BUTTON = "Check a Number for Primality"
VIEW_ITEM = "View primes.txt"
CREDITS_INDENT = " " * 9

LIST_BELOW_10 = bytes.fromhex("20 32 20 0D 0A 20 33 20 0D 0A 20 35 20 0D 0A 20 37 20 0D 0A")
EARLIER_LIST = b" 2 \r\n an earlier list the program must not lose \r\n"

# 2^44497 - 1, a prime of 13,395 digits: its check runs long enough to be stopped mid-way.
if hasattr(sys, "set_int_max_str_digits"):
    sys.set_int_max_str_digits(0)
SLOW_PRIME = str(2**44497 - 1)
