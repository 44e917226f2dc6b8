/*
 * Gives each full-window panel its look and placement, in a unit of one hundredth of its width so
 * every panel scales with the window. The base Overlay fills its background, draws the title, and
 * keeps a close button that only hides it. On every resize it places that button and then calls
 * the subclass's layout(). Subclasses add their children in the constructor and position them in
 * layout(). The support and settings panels pass clicks on to callbacks that the owner sets.
 */
#include "installer/Overlays.h"

#include "ui/Canvas.h"

namespace kvinstaller {

namespace {

constexpr std::uint32_t kGrey = 0xff8c8c8c;

// The scrolling view of the text overlays and its bar, in the overlay's unit.
void placeScroller(ui::ScrollableFrame& scroll, float u) {
    // The view spans 4u to 96u across and 12u to 88u down, so at an 800-pixel width (u = 8) it is
    // 32, 96, 736 by 608; the bar takes the last 1.5u of the view.
    scroll.setBounds(4.f * u, 12.f * u, 92.f * u, 76.f * u);
    scroll.setScrollBarBounds(92.f * u - 1.5f * u, 0.f, 1.5f * u, 76.f * u);
}

}  // namespace

Overlay::Overlay(std::string title) : ui::Frame("overlay"), heading(std::move(title)) {
    addChild(&close);
    close.onClick = [this] { setVisible(false); };
}

void Overlay::draw(ui::Canvas& canvas) {
    const float u = unit();
    canvas.setColor(0xff111111);
    canvas.fill(0.f, 0.f, width(), height());
    canvas.setColor(0xffe0e0e0);
    // The title box ends at 78u, clear of the close button at 91u.
    canvas.text(heading, uiFont(4.f * u, canvas.dpiScale()), ui::Font::kLeft, 4.f * u, 3.f * u, 74.f * u, 6.f * u);
}

void Overlay::resized() {
    const float u = unit();
    // The button's 4u right margin matches the 4u left margin of the title and content; layout()
    // runs after it on each resize so the subclass children follow the new unit.
    close.setBounds(91.f * u, 3.5f * u, 5.f * u, 5.f * u);
    layout();
}

TextOverlay::TextOverlay(std::string title, const std::string& text) : Overlay(std::move(title)) {
    addChild(&scroll);
    scroll.addScrolledChild(&block);
    block.setText(text);
}

void TextOverlay::layout() {
    const float u = unit();
    placeScroller(scroll, u);
    // The font size must be set before heightForWidth() so the measured height matches what is
    // drawn; the width leaves 3u for the bar, and the full text height is what lets the view
    // scroll.
    block.setFontSize(2.6f * u);
    const float w = 92.f * u - 3.f * u;
    block.setBounds(0.f, 0.f, w, block.heightForWidth(w, dpiScale()));
}

SupportOverlay::SupportOverlay(const std::string& version) : Overlay("Support") {
    for (ui::Frame* f : std::initializer_list<ui::Frame*>{&chat, &email, &chatText, &emailText, &about}) addChild(f);
    // The callbacks are read at click time, so the owner may assign them after construction; an
    // unset one makes the button do nothing.
    chat.onClick = [this] {
        if (onDiscord) onDiscord();
    };
    email.onClick = [this] {
        if (onEmail) onEmail();
    };
    chatText.setText(
        "The Korvane Discord is a vibrant community of musicians and producers, and this is the fastest way to get "
        "answers to simple questions. Just join and drop in the appropriate channel. ");
    emailText.setText(
        "If you have more complicated questions, or matters that need to remain private, concerning account "
        "information, etc., feel free to email us.");
    about.setText("About Korvane Setupwright\n\nThe Korvane Setupwright v" + version +
                  " cross-platform installer. \nFeel free to drop us a line if you have any suggestions or "
                  "questions concerning its use.");
}

void SupportOverlay::layout() {
    const float u = unit();
    for (IconButton* b : {&chat, &email}) {
        b->setFontSize(2.2f * u);
        b->setRounding(1.2f * u);
    }
    // With a 0.5u margin each button frame is 1u larger than its face, leaving room for the face's
    // shadow.
    chat.setFaceBounds(4.f * u, 14.f * u, 18.f * u, 5.f * u, 0.5f * u);
    email.setFaceBounds(4.f * u, 32.f * u, 18.f * u, 5.f * u, 0.5f * u);
    const float scale = dpiScale();
    auto place = [&](TextBlock& t, float x, float y, float w) {
        t.setFontSize(2.6f * u);
        t.setBounds(x, y, w, t.heightForWidth(w, scale));
    };
    place(chatText, 25.f * u, 14.f * u, 71.f * u);
    place(emailText, 25.f * u, 32.f * u, 71.f * u);
    place(about, 4.f * u, 52.f * u, 92.f * u);
}

SettingsOverlay::SettingsOverlay() : Overlay("Settings") {
    addChild(&note);
    note.setColor(kGrey);
    note.setText(
        "Destinations used by all Korvane installers. Please note that each format defaults to the 'correct' "
        "destination as determined by the entity in charge of that format. We recommend leaving these paths as-is. "
        "Otherwise, your mileage can and will vary.");
}

void SettingsOverlay::addRow(const std::string& name, const std::string& folder) {
    Row row{std::make_unique<Label>("settings_name"), std::make_unique<Label>("settings_path"),
            std::make_unique<IconButton>(IconButton::kBrowse, "Browse")};
    row.nameLabel->setText(name);
    row.pathLabel->setText(folder);
    row.pathLabel->setColor(kGrey);
    const int index = static_cast<int>(rowList.size());
    // The captured index is the row's position when added; no shown method removes rows, so it
    // stays the index that setFolder() takes.
    row.browseButton->onClick = [this, index] {
        if (onBrowse) onBrowse(index);
    };
    addChild(row.nameLabel.get());
    addChild(row.pathLabel.get());
    addChild(row.browseButton.get());
    rowList.push_back(std::move(row));
    // Laying out at once places a row added to a panel that already has a size; before the panel
    // has a width every bound is zero, and resized() lays it out again later.
    layout();
}

void SettingsOverlay::setFolder(int index, const std::string& folder) {
    if (index < 0 || index >= static_cast<int>(rowList.size())) return;
    rowList[static_cast<std::size_t>(index)].pathLabel->setText(folder);
}

void SettingsOverlay::layout() {
    const float u = unit();
    // Rows stack from 14u in 7u steps, so three rows sit at 14u, 21u and 28u, and the note starts
    // 3u below the next free step, at 38u.
    float y = 14.f * u;
    for (Row& row : rowList) {
        row.nameLabel->setFontSize(2.6f * u);
        row.nameLabel->setBounds(4.f * u, y, 20.f * u, 5.f * u);
        row.pathLabel->setFontSize(2.4f * u);
        row.pathLabel->setBounds(25.f * u, y, 53.f * u, 5.f * u);
        row.browseButton->setFontSize(2.2f * u);
        row.browseButton->setRounding(1.2f * u);
        row.browseButton->setFaceBounds(80.f * u, y, 16.f * u, 5.f * u, 0.5f * u);
        y += 7.f * u;
    }
    note.setFontSize(2.4f * u);
    note.setBounds(4.f * u, y + 3.f * u, 92.f * u, note.heightForWidth(92.f * u, dpiScale()));
}

ChangelogOverlay::ChangelogOverlay(std::string title, const std::string& markdown) : Overlay(std::move(title)) {
    addChild(&scroll);
    scroll.addScrolledChild(&text);
    text.setText(markdown);
}

void ChangelogOverlay::layout() {
    const float u = unit();
    placeScroller(scroll, u);
    // The unit must reach the changelog before arrange(), whose result gives totalHeight() for the
    // view.
    text.setUnit(u);
    const float w = 92.f * u - 3.f * u;
    text.arrange(w, dpiScale());
    text.setBounds(0.f, 0.f, w, text.totalHeight());
}

}  // namespace kvinstaller
