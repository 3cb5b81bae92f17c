// When a record's samples lie: sample i of a record that starts at S with
// rate R lies at S + round(i * 1e6 / R) microseconds, the rule by which
// every viewer (and the server) decides whether a record holds a sample in
// a window.
#pragma once

#include <libmseed.h>

#include <cstdint>

#include "common/instant.h"

namespace viewer {

// The time of sample I of a record that starts at Start with Rate samples
// per second.
Instant SampleTime(Instant Start, double Rate, int64_t I);

// True when a sample of the record lies in [Window.Start, Window.End); never
// for a record without samples or sample rate (a log record).
bool HoldsSampleIn(const MSRecord& R, Interval Window);

// The record's span: from its first sample to one sample period after its
// last, the time its successor's first sample is due.
Interval SpanOf(const MSRecord& R);

}  // namespace viewer
