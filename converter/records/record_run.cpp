/*
 * Turns a run of contiguous blocks into fixed-size records. InitHeader fills the shared header
 * from the run's first block and picks the Steim-1 or Steim-2 packer. AddSample and
 * AddBlockSamples feed that packer, and each time it reports a full record WriteRecord stamps the
 * sample count, encoding and start time and hands the record to the RecordOutput. Flush must end
 * every run: it drains queued differences, puts out the partial record and sets NeedHeader, so the
 * next block calls InitHeader again.
 */
#include "records/record_run.h"

#include <cstring>

#include "blocks/stream_id.h"

namespace drumlin {

namespace {

// Copies Text into a space-padded field of Width characters, taking either
// the first or the last Width characters of a longer text.
enum class Keep { First, Last };

// Example: width 5, text "ABCDEFG" gives "CDEFG" with Keep::Last and "ABCDE" with Keep::First; a
// shorter text such as "AB" leaves "AB   ".
void SetCodeField(char* Field, std::size_t Width, const std::string& Text, Keep Which) {
  std::memset(Field, ' ', Width);
  std::size_t From = 0;
  std::size_t Count = Text.size();
  if (Count > Width) {
    if (Which == Keep::Last) From = Count - Width;
    Count = Width;
  }
  std::memcpy(Field, Text.data() + From, Count);
}

}  // namespace

RecordRun::RecordRun(RecordOutput& Output) : Output_(Output) {}

void RecordRun::InitHeader(const YcfBlock& Block, uint8_t Encoding) {
  Header_ = RecordHeader{};
  Encoding_ = Encoding;
  // The packer is replaced only when its type differs from the one the encoding needs, so
  // consecutive runs in one encoding reuse the same packer object.
  if (Encoding == kEncodingSteim2 && !std::holds_alternative<Steim2Packer>(Packer_))
    Packer_.emplace<Steim2Packer>();
  if (Encoding != kEncodingSteim2 && !std::holds_alternative<Steim1Packer>(Packer_))
    Packer_.emplace<Steim1Packer>();
  // A block without samples has no first sample to give X0.
  std::visit([&Block](auto& Packer) { Packer.StartRun(FirstValue(Block), RecordCount(Block) > 0); },
             Packer_);
  RunSamplesWritten_ = 0;

  std::memcpy(Header_.SequenceNumber, kSequenceNumber, sizeof Header_.SequenceNumber);
  Header_.Quality = kQualityIndicator;
  Header_.Reserved = ' ';
  const std::string StreamText = Base36Id(StreamId(Block));
  // The station is the base-36 text without its last two characters, and SetStation then keeps the
  // last five of those; a text of two characters or fewer leaves the field all spaces.
  SetStation(StreamText.size() > 2 ? StreamText.substr(0, StreamText.size() - 2) : "");
  SetLocation("");
  SetChannel(ChannelCode(Block));
  SetNetwork("");

  RunStart_ = BlockStart(Block);
  SetStartTime(RunStart_);
  Header_.RateFactor = static_cast<int16_t>(SampleRate(SampleRateCode(Block)));
  Header_.RateMultiplier = 1;
  Header_.BlocketteCount = kBlocketteCount;
  Header_.DataOffset = kBeginningOfData;
  Header_.BlocketteOffset = kFirstBlocketteOffset;
  Header_.BlockByte12 = Byte12(Block);
  const uint32_t System = SystemId(Block);
  // Only when bit 31 is set does the top byte go in, with its two lowest bits cleared; otherwise
  // the byte is 0.
  Header_.SystemIdHighByte = BitIsSet(System, 31) ? static_cast<uint8_t>((System >> 24) & 0xFC) : 0;
  Header_.BlocketteType = kBlockette1000;
  Header_.NextBlockette = 0;
  Header_.Encoding = Encoding;
  Header_.WordOrder = kWordOrderBigEndian;
  Header_.RecordLengthPower = kRecordLengthPower;
  NeedHeader = false;
}

void RecordRun::SetStartTime(UsTime Start) {
  const YearAndDay Date = UsYearAndDay(Start);
  Header_.Year = static_cast<uint16_t>(Date.Year);
  Header_.DayOfYear = static_cast<uint16_t>(Date.DayOfYear);
  Header_.Hour = static_cast<uint8_t>(UsHour(Start));
  Header_.Minute = static_cast<uint8_t>(UsMinute(Start));
  Header_.Second = static_cast<uint8_t>(UsSecond(Start));
  Header_.Fraction = static_cast<uint16_t>(UsFract(Start));
}

UsTime RecordRun::RecordStart() const {
  // Computed afresh from the run's start rather than added record by record, so rounding never
  // accumulates; at rate 100, 1000 samples written put the record 10 s after RunStart_.
  return RunStart_ + RunSamplesWritten_ * kUsPerSecond / Header_.RateFactor;
}

void RecordRun::AdvanceStartTime() {
  // Must run after the record is put, using the count of the record just written.
  RunSamplesWritten_ += Header_.SampleCount;
  SetStartTime(RecordStart());
}

void RecordRun::AddSample(int32_t Value) {
  // The packer's true result means the record is full; WriteRecord then puts it out and starts the
  // next.
  if (std::visit([Value](auto& Packer) { return Packer.AddSample(Value); }, Packer_)) WriteRecord();
}

template <typename Field>
void RecordRun::AddDifferences(const uint8_t* Data, int Count) {
  while (Count > 0) {
    int Used = 0;
    // The packer takes as many of the Count differences as fit, reports them in Used and says
    // whether the record filled; the loop resumes with the rest.
    const bool Complete = std::visit(
        [&](auto& Packer) { return Packer.template AddDifferences<Field>(Data, Count, Used); },
        Packer_);
    if (Complete) WriteRecord();
    Data += sizeof(Field) * static_cast<std::size_t>(Used);
    Count -= Used;
  }
}

void RecordRun::AddBlockSamples(const YcfBlock& Block) {
  const StoredDifferences Differences = DifferencesAfterFirst(Block);
  if (SampleCountClaimed(Block) == 0) return;
  AddSample(FirstValue(Block));
  switch (Differences.Width) {
    case 4: AddDifferences<int32_t>(Differences.Data, Differences.Count); break;
    case 2: AddDifferences<int16_t>(Differences.Data, Differences.Count); break;
    default: AddDifferences<int8_t>(Differences.Data, Differences.Count); break;
  }
}

void RecordRun::Flush() {
  std::visit(
      [this](auto& Packer) {
        // An empty packer puts out nothing, but WritePending and NeedHeader below still apply.
        if (Packer.SampleCount() + Packer.DiffCount() == 0) return;
        // Queued differences are packed one by one, each full record put out, before the last
        // partial record.
        while (Packer.DiffCount() > 0)
          if (Packer.PackOneQueued()) WriteRecord();
        WriteRecord();
      },
      Packer_);
  Output_.WritePending();
  NeedHeader = true;
}

void RecordRun::WriteRecord() {
  std::visit(
      [this](auto& Packer) {
        if (Packer.SampleCount() > 0) {
          Header_.SampleCount = static_cast<uint16_t>(Packer.SampleCount());
          Header_.Encoding = Packer.Encoding();
          Packer.CloseRecord();
          Output_.PutRecord(Header_, Packer.Frames());
          // The packer may report another encoding than the run's (a Steim-2 run falling back to
          // Steim-1); RecordStart still gives this record's start, since it advances only on the
          // next line.
          if (Header_.Encoding != Encoding_) Output_.CountFallback(RecordStart());
          AdvanceStartTime();
        }
        Packer.StartNextRecord();
      },
      Packer_);
}

// Returns both characters as stored, padding spaces included.
std::string RecordRun::GetNetwork() const { return std::string(Header_.Network, 2); }

void RecordRun::SetNetwork(const std::string& Text) {
  SetCodeField(Header_.Network, sizeof Header_.Network, Text, Keep::Last);
}
void RecordRun::SetStation(const std::string& Text) {
  SetCodeField(Header_.Station, sizeof Header_.Station, Text, Keep::Last);
}
void RecordRun::SetChannel(const std::string& Text) {
  SetCodeField(Header_.Channel, sizeof Header_.Channel, Text, Keep::First);
}
void RecordRun::SetLocation(const std::string& Text) {
  SetCodeField(Header_.Location, sizeof Header_.Location, Text, Keep::First);
}

}  // namespace drumlin
