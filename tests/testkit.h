#pragma once
// Shared fixture of the tests: a fresh temporary program folder with a new
// database, the data module connected to it, and a recorder for the
// message boxes the code under test shows.
#include <QString>
