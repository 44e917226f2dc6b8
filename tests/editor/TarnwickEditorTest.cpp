// The editor window on its own, without a native window.
#include "editor/TarnwickEditor.h"

#include <gtest/gtest.h>

namespace
{

TEST(TarnwickEditor, KeepsItsAspectAndTheGripsLimits)
{
    auto editor = tarnwick::createEditor(tarnwick::EditorContext{});
    ASSERT_NE(editor, nullptr);
    EXPECT_NEAR(editor->aspectRatio(), 1.44f, 1e-4) << "set in the constructor, so never 0";
    EXPECT_NEAR(editor->width() / editor->height(), 1.44f, 1e-4);

    struct Case
    {
        float wanted, width, height;
    };
    for (const Case& c : {Case{450, 500, 347}, Case{2600, 2000, 1388}, Case{1440, 1440, 1000}, Case{1000, 1000, 694}})
    {
        editor->resizeFromGrip(c.wanted);
        EXPECT_EQ(editor->width(), c.width) << c.wanted;
        EXPECT_EQ(editor->height(), c.height) << c.wanted;
        EXPECT_NEAR(editor->pixelScale(), c.height / 750.f, 1e-6);
    }
    editor->resizeFromGrip(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(editor->width(), 1000.f) << "a wish that is not a number changes nothing";
}

} // namespace
