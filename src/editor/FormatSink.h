#pragma once

#include "platform/RichEditTypes.h"

// Receives the formats a colorizer finds: each for `length` positions from `offset`, in the
// order found, a later one over an earlier one where they meet.
class FormatSink {
  public:
    virtual ~FormatSink() = default;
    virtual void ApplyFormat(long offset, long length, const CHARFORMAT& format) = 0;

  protected:
    FormatSink() = default;
    FormatSink(const FormatSink&) = default;
    FormatSink& operator=(const FormatSink&) = default;
};
