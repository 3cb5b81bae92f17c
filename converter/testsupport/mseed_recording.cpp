/*
 * Turns a miniSEED file into YCF test input: ReadMseedRecording copies libmseed's integer traces
 * out of its trace group, and YcfFromRecording hands each trace to MakeStream with the rate code
 * and stream identifier the helpers pick, Copies times over. A Problem set by the reader passes
 * through the writer unchanged, so a caller can chain the two and check only the last Problem.
 */
#include "testsupport/mseed_recording.h"

#include <libmseed.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "testsupport/base36.h"
#include "testsupport/mseed_reader.h"
#include "testsupport/ycf_writer.h"

namespace drumlin::test {

namespace {

// The YCF rate code of a sample rate, when one codes it exactly.
std::optional<uint8_t> RateCodeOf(double Rate) {
  // Codes are tried from 1 upward and the first whose rate equals Rate exactly wins; code 0 is
  // never tried.
  for (int Code = 1; Code <= 255; ++Code)
    if (SampleRate(static_cast<uint8_t>(Code)) == Rate) return static_cast<uint8_t>(Code);
  return std::nullopt;
}

// Letters and digits of Text, upper-cased, at most Count of them.
std::string Base36Letters(const std::string& Text, std::size_t Count) {
  std::string Letters;
  for (const char C : Text)
    if (std::isalnum(static_cast<unsigned char>(C)) && Letters.size() < Count)
      Letters += static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  return Letters;
}

// The stream identifier of a trace: station, component and a digit. Six
// base-36 characters can exceed 31 bits; the station is shortened then.
uint32_t StreamIdOf(const MseedTrace& Trace) {
  const std::size_t Dot = Trace.Stream.rfind('.');
  const std::string Channel = Trace.Stream.substr(Dot + 1);
  // Station is the text between the first and second dots and Channel everything after the last
  // one, so "XX.ABCD.00.BHZ" gives ABCD and BHZ, and the text ABCDZ1.
  const std::size_t Before = Trace.Stream.find('.');
  const std::string Station =
      Trace.Stream.substr(Before + 1, Trace.Stream.find('.', Before + 1) - Before - 1);
  std::string Component =
      Base36Letters(Channel.empty() ? "" : Channel.substr(Channel.size() - 1), 1);
  if (Component.empty()) Component = "0";
  // The station loses its last characters one at a time until the value is below 2^31; at zero
  // letters only the component and the digit remain, two characters, which always fit.
  for (std::size_t Letters = 4;; --Letters) {
    std::string Text = Base36Letters(Station, Letters) + Component + "1";
    if (Base36Value(Text) < 0x80000000u || Letters == 0) return Base36Value(Text);
  }
}

}  // namespace

MseedRecording ReadMseedRecording(const std::string& Path) {
  MseedRecording Recording;
  MSTraceGroup* Group = nullptr;
  // Records of any length, data records only, samples decoded.
  const int Status =
      ms_readtraces(&Group, const_cast<char*>(Path.c_str()), 0, -1.0, -1.0, 0, 1, 1, 0);
  if (Status != MS_NOERROR) {
    Recording.Problem = std::string("not read as miniSEED: ") + ms_errorstr(Status);
    mst_freegroup(&Group);
    return Recording;
  }
  for (MSTrace* T = Group ? Group->traces : nullptr; T; T = T->next) {
    // Traces without samples are skipped; a trace of another sample type stops the loop, and the
    // traces copied before it stay in Traces beside the Problem.
    if (T->numsamples == 0) continue;
    if (T->sampletype != 'i') {
      Recording.Problem = "samples that are not integers";
      break;
    }
    char Name[64];
    std::snprintf(Name, sizeof Name, "%s.%s.%s.%s", T->network, T->station, T->location,
                  T->channel);
    // The samples are copied out of libmseed's buffer here because the group is freed after the
    // loop.
    const auto* Values = static_cast<const int32_t*>(T->datasamples);
    Recording.Traces.push_back(
        {Name, T->starttime, T->samprate, std::vector<int32_t>(Values, Values + T->numsamples)});
  }
  mst_freegroup(&Group);
  if (Recording.Traces.empty() && Recording.Problem.empty()) Recording.Problem = "no samples";
  return Recording;
}

YcfRecording YcfFromRecording(const MseedRecording& Recording, int Copies) {
  YcfRecording Made;
  if (!Recording.Problem.empty()) {
    Made.Problem = Recording.Problem;
    return Made;
  }
  // The converter's time of an instant of libmseed's.
  const auto AsUsTime = [](int64_t HpTime) { return HpTime - UsTimeToHpTime(0); };
  UsTime Begin = 0, End = 0;
  for (const MseedTrace& Trace : Recording.Traces) {
    if (!RateCodeOf(Trace.SampleRate)) {
      char Rate[32];
      std::snprintf(Rate, sizeof Rate, "%g", Trace.SampleRate);
      Made.Problem = Trace.Stream + ": a sample rate of " + Rate +
                     " samples per second, which YCF cannot code";
      return Made;
    }
    const UsTime Start = AsUsTime(Trace.StartHpTime);
    // Stop is one sample period past the last sample, truncated to microseconds: 3,600 samples at
    // 100 per second give Start plus 36,000,000.
    const UsTime Stop = Start + static_cast<int64_t>(Trace.Samples.size()) * kUsPerSecond /
                                    static_cast<int64_t>(Trace.SampleRate);
    Begin = Begin == 0 ? Start : std::min(Begin, Start);
    End = std::max(End, Stop);
  }
  // Whole seconds from one copy to the next, past the recording's end.
  const int64_t Spacing = ((End - Begin) / kUsPerSecond + 2) * kUsPerSecond;
  for (int Copy = 0; Copy < Copies; ++Copy)
    for (const MseedTrace& Trace : Recording.Traces) {
      const UsTime Start = AsUsTime(Trace.StartHpTime);
      // The remainder is made nonnegative before subtracting, so negative times floor as well:
      // -1,500,000 becomes -2,000,000.
      const UsTime WholeSecond = Start - ((Start % kUsPerSecond) + kUsPerSecond) % kUsPerSecond;
      const std::vector<YcfBlock> Blocks =
          MakeStream({Base36Value("RD01"), StreamIdOf(Trace), *RateCodeOf(Trace.SampleRate), 0},
                     WholeSecond + Copy * Spacing, Trace.Samples);
      Made.Blocks.insert(Made.Blocks.end(), Blocks.begin(), Blocks.end());
      Made.Samples += static_cast<int64_t>(Trace.Samples.size());
    }
  return Made;
}

}  // namespace drumlin::test
