#include "arithmetic/number_entry.hpp"
