// The harmonic table back from a synthesised period: the orders, proportions
// and phases whose synthesis gives the same samples again.
#pragma once

#include "core/signal/synthesis.h"

#include <functional>
#include <vector>

namespace tonara {

struct recovered_table
{
    bool found = false;              // re-synthesising rows gives the samples within one unit
    bool exact = false;              // re-synthesising rows writes exactly the given samples
    bool stopped = false;            // the watch ended the search before it was done
    std::vector<harmonic_value> rows; // ascending orders; proportions with three decimals at most
    int differing = 0;               // samples that rows write differently
    double largest_difference = 0.0; // |written sample of rows − given sample|, the largest
    int worst_sample = -1;           // where it is
};

// Asked before each table the search synthesises, with how many it has
// synthesised so far; false ends the search with the nearest table met.
using recovery_watch = std::function<bool(int syntheses)>;

// Reads the table from sample_count samples as a synthesised file holds them
// (each truncated to an integer). The estimate comes from the spectrum of a
// waveform of orders up to 99 fitted inside every truncation cell
// (proportion = 100·|k| / |1|, phase from the angle of the sine). What is left
// is a whole number of thousandths per row: each row's effect on the samples
// near a cell's edge is linearised, continuous fits inside the cells are
// rounded and stepped one or two rows at a time or by a common scale (past a
// dead end, by a walk that may fit worse for a while), and re-synthesis judges;
// a step search of one to three rows, degrees or a common scale takes over
// where that model stops. Several tables can write the same samples: the one
// found need not be the one synthesised, only one that writes the same file.
// Measured on random tables: every one of 1 to 97 rows and every full table
// of 98 came back exact, those whose proportions are all 50 to 100 % too.
// A record of another length, or one that no table reproduces within one
// unit, is not found.
recovered_table recover_table(const double *samples, int count, const recovery_watch &watch = {});

// The text of a proportion: at most three decimals, no trailing zeros.
QString proportion_text(double proportion);

} // namespace tonara
