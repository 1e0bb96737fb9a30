// The tour's pictures of the features: made-up sample content in the look of
// the real screens, never the user's data. Each is created without
// arguments at its fixed size; the few texts that follow the language are
// looked up when drawn, every other sample text is a literal.
#pragma once

#include "app/settings/tour_canvas.hpp"

namespace orvane {

// The sidebar: two projects with their sessions.
class SidebarMock : public TourMock {
public:
    explicit SidebarMock(QWidget* parent = nullptr);
protected:
    void draw(TourCanvas& c) const override;
};

// A workspace of three terminal panes, the leading one focused.
class LayoutMock : public TourMock {
public:
    explicit LayoutMock(QWidget* parent = nullptr);
protected:
    void draw(TourCanvas& c) const override;
};

// A session chip dragged onto a pane's trailing edge; the chip hangs out of
// the 112 × 48 pane, above and to the right.
class DropSplitMock : public TourMock {
public:
    explicit DropSplitMock(QWidget* parent = nullptr);
protected:
    void draw(TourCanvas& c) const override;
};

// The session palette: its search field and three results.
class PaletteMock : public TourMock {
public:
    explicit PaletteMock(QWidget* parent = nullptr);
protected:
    void draw(TourCanvas& c) const override;
};

// The Radar screen: tabs, two video cards and two ranked rows.
class RadarMock : public TourMock {
public:
    explicit RadarMock(QWidget* parent = nullptr);
protected:
    void draw(TourCanvas& c) const override;
};

// The weekly report's two share cards.
class ShippedMock : public TourMock {
public:
    explicit ShippedMock(QWidget* parent = nullptr);
protected:
    void draw(TourCanvas& c) const override;
};

// The remote control's phone page.
class RemoteMock : public TourMock {
public:
    explicit RemoteMock(QWidget* parent = nullptr);
protected:
    void draw(TourCanvas& c) const override;
};

// Two usage-quota gauges, the second past its alert mark.
class QuotaMock : public TourMock {
public:
    explicit QuotaMock(QWidget* parent = nullptr);
protected:
    void draw(TourCanvas& c) const override;
};

// The tray item while two sessions call for attention, with its caption.
class MenuBarMock : public TourMock {
public:
    explicit MenuBarMock(QWidget* parent = nullptr);
protected:
    void draw(TourCanvas& c) const override;
};

// The review page: three changed files and a numbered diff hunk.
class ReviewMock : public TourMock {
public:
    explicit ReviewMock(QWidget* parent = nullptr);
protected:
    void draw(TourCanvas& c) const override;
};

// A notification asking for an approval above a usage-limit banner.
class ResumeMock : public TourMock {
public:
    explicit ResumeMock(QWidget* parent = nullptr);
protected:
    void draw(TourCanvas& c) const override;
};

// A project's strip of running dev servers above the servers list.
class ServersMock : public TourMock {
public:
    explicit ServersMock(QWidget* parent = nullptr);
protected:
    void draw(TourCanvas& c) const override;
};

}  // namespace orvane
