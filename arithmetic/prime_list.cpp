#include "arithmetic/prime_list.hpp"
