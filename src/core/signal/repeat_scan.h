// Where a record first repeats: the lag at which it best matches itself
// shifted, found on every lag of its autocorrelation or, for a long smooth
// record, on block sums first and then on the samples near the lag found.
#pragma once

#include <vector>

namespace tonara {

// Samples per block the lag scan of count deviations may sum, from their
// energy (the sum of their squares) and that of their changes between
// neighbours: 1 (every lag) unless the record is long and changes little
// from sample to sample, so that block sums keep its shape and its matches.
int scan_block(int count, double energy, double changes);

// The period in samples, refined between samples, at the first lag after
// lag 0 where the record matches itself shifted (the correlation of the
// overlapping parts over the root of their energies at least
// periods_match, after falling below periods_leave), leaving at least a quarter of the
// record and 8 samples overlapping; 0 when there is none. correlation holds
// the linear autocorrelation of d at lags 0..count−1.
double repeat_period(const double *d, int count, const std::vector<double> &correlation);

// The same from the autocorrelation of block sums of `block` samples: the
// peak found there is then climbed on the samples' own matches, summed at
// the few lags near it.
double thinned_repeat_period(const double *d, int count, int block);

} // namespace tonara
