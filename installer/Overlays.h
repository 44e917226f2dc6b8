#pragma once
// The installer's full-window panels that its header buttons open: the
// licence agreement, support, the destination folders and the changelog.
// Each is an opaque page with a title and a round close button that hides
// it; closing never destroys it, so it opens again with the same contents.

#include "installer/ChangelogText.h"
#include "installer/Widgets.h"
#include "ui/ScrollableFrame.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kvinstaller {

// The licence agreement shown by the EULA button.
extern const char kEula[];

class Overlay : public ui::Frame {
public:
    explicit Overlay(std::string title);

    const std::string& title() const { return heading; }
    CloseButton& closeButton() { return close; }

    void draw(ui::Canvas& canvas) override;
    void resized() override;
    void dpiChanged() override { layout(); }

protected:
    // Places the overlay's own children, in its unit (one hundredth of its width).
    virtual void layout() {}
    float unit() const { return width() / 100.f; }

private:
    std::string heading;
    CloseButton close;
};

class TextOverlay : public Overlay {
public:
    TextOverlay(std::string title, const std::string& text);
    const TextBlock& textBlock() const { return block; }
    ui::ScrollableFrame& scroller() { return scroll; }

protected:
    void layout() override;

private:
    ui::ScrollableFrame scroll;
    TextBlock block;
};

class SupportOverlay : public Overlay {
public:
    explicit SupportOverlay(const std::string& version);

    std::function<void()> onDiscord;
    std::function<void()> onEmail;
    IconButton& chatButton() { return chat; }
    IconButton& emailButton() { return email; }
    const TextBlock& aboutText() const { return about; }

protected:
    void layout() override;

private:
    IconButton chat{IconButton::kDiscord, "Discord"};
    IconButton email{IconButton::kEmail, "E-mail"};
    TextBlock chatText{"chat_text"};
    TextBlock emailText{"email_text"};
    TextBlock about{"about_text"};
};

class SettingsOverlay : public Overlay {
public:
    struct Row {
        std::unique_ptr<Label> nameLabel;
        std::unique_ptr<Label> pathLabel;
        std::unique_ptr<IconButton> browseButton;
    };

    SettingsOverlay();

    void addRow(const std::string& name, const std::string& folder);
    void setFolder(int index, const std::string& folder);
    const std::vector<Row>& rows() const { return rowList; }
    const TextBlock& noteText() const { return note; }

    std::function<void(int)> onBrowse;

protected:
    void layout() override;

private:
    std::vector<Row> rowList;
    TextBlock note{"settings_note"};
};

class ChangelogOverlay : public Overlay {
public:
    ChangelogOverlay(std::string title, const std::string& markdown);
    ChangelogText& changelog() { return text; }
    ui::ScrollableFrame& scroller() { return scroll; }

protected:
    void layout() override;

private:
    ui::ScrollableFrame scroll;
    ChangelogText text;
};

}  // namespace kvinstaller
