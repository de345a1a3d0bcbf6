// A fast "%f" for floats: the same bytes as printf("%f", (double)value) in the "C"
// locale (six decimals, round half to even on exact ties, "-0.000000" for negative
// values that round to zero), independent of the process locale.
#pragma once


constexpr int kFixedMaxChars = 64;

// Writes the text to `out` (at least kFixedMaxChars bytes); returns its length.
int format_fixed6(float value, char* out);

// Writes the decimal digits of `v` (as "%d" does) at `out`; returns the end.
char* format_int(char* out, long long v);
