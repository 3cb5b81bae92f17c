// DRUMLIN with "/watch": the command line read and checked as a batch's is,
// then the live archive it asks for.
#pragma once

namespace drumlin {

// Uses the parameters stored by SetParameters; returns the exit status.
int RunLiveArchive();

}  // namespace drumlin
