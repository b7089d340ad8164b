#include "tests/testkit.h"
