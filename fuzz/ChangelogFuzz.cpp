// The payload's changelog: any text parses and lays out, every block keeps
// its kind's invariants, and the pieces lie within the arranged height.
#include "fuzz/FuzzSupport.h"
#include "installer/ChangelogText.h"

// Skips inputs longer than kMaxTextBytes, then parses the text into blocks and checks each one: a
// heading's level is 0 to 2, a bullet's level is not negative, and a gap is never first, never
// follows another gap and holds no text. Each block's inline runs are non-empty and together never
// longer than its text. Laid out at unit 6 and width 400, the frame's height is at least 12.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kvinstaller::ChangelogText::kMaxTextBytes) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    using T = kvinstaller::ChangelogText;
    const auto blocks = T::parse(text);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto& b = blocks[i];
        FUZZ_CHECK(b.kind >= T::kHeading && b.kind <= T::kGap);
        if (b.kind == T::kHeading) FUZZ_CHECK(b.level >= 0 && b.level <= 2);
        if (b.kind == T::kBullet) FUZZ_CHECK(b.level >= 0);
        if (b.kind == T::kGap) FUZZ_CHECK(i > 0 && blocks[i - 1].kind != T::kGap && b.text.empty());
        std::size_t inText = 0;
        for (const auto& r : T::inlineRuns(b.text)) {
            FUZZ_CHECK(!r.text.empty());
            inText += r.text.size();
        }
        FUZZ_CHECK(inText <= b.text.size());
    }
    T frame;
    frame.setUnit(6.f);
    frame.setText(text);
    const float height = frame.heightForWidth(400.f, 1.f);
    FUZZ_CHECK(height >= 12.f);
    for (const auto& p : frame.pieces()) {
        FUZZ_CHECK(!p.text.empty());
        FUZZ_CHECK(p.x >= 0.f && p.y >= 0.f && p.y + p.height <= height);
    }
    return 0;
}
