#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The program's dark style on top of the framework's V3 look: the default
// colours behind the framework's colour ids, the drawing of buttons, tick
// boxes, scroll bars, combo boxes, faders, menus, alert boxes, title bars,
// table headers, toolbars, progress bars and the device selector's level meter,
// and the tint list that plug-in grid cells and chain header strips pick from.
// Message thread; read-only once built.
class HalvornLookAndFeel : public juce::LookAndFeel_V3
{
public:
    HalvornLookAndFeel();
    ~HalvornLookAndFeel() override;

    // The tint for a key, wrapping round the list; a negative key has none and
    // gives transparent black, so the reader keeps its own default.
    juce::Colour getTintColour (int key) const;

    // Buttons
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isMouseOver, bool isButtonDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isMouseOver, bool isButtonDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled, bool isMouseOver, bool isButtonDown) override;

    // Scroll bars, combo boxes, faders
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                        bool isMouseOver, bool isMouseDown) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           const juce::Slider::SliderStyle, juce::Slider&) override;

    // Pop-up menus and the menu bar
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar,
                                juce::MenuBarComponent&) override;
    int getDefaultMenuBarHeight() override;
    int getMenuBarItemWidth (juce::MenuBarComponent&, int itemIndex, const juce::String& itemText) override;
    juce::Font getMenuBarFont (juce::MenuBarComponent&, int itemIndex, const juce::String& itemText) override;
    void drawMenuBarItem (juce::Graphics&, int width, int height, int itemIndex, const juce::String& itemText,
                          bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar,
                          juce::MenuBarComponent&) override;

    // Alert windows
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    // Document windows
    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h,
                                     int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                     bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton (int buttonType) override;
    void positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY,
                                        int titleBarW, int titleBarH, juce::Button* minimiseButton,
                                        juce::Button* maximiseButton, juce::Button* closeButton,
                                        bool positionTitleBarButtonsOnLeft) override;

    // Table headers, toolbars, progress bars, the device selector's meter
    void drawTableHeaderBackground (juce::Graphics&, juce::TableHeaderComponent&) override;
    void paintToolbarBackground (juce::Graphics&, int width, int height, juce::Toolbar&) override;
    void paintToolbarButtonBackground (juce::Graphics&, int width, int height, bool isMouseOver,
                                       bool isMouseDown, juce::ToolbarItemComponent&) override;
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height,
                          double progress, const juce::String& textToShow) override;
    void drawLevelMeter (juce::Graphics&, int width, int height, float level) override;
    void drawTreeviewPlusMinusBox (juce::Graphics&, const juce::Rectangle<float>& area, juce::Colour backgroundColour,
                                   bool isOpen, bool isMouseOver) override;
    // The shortcut editor's key buttons and its "add a key" mark.
    void drawKeymapChangeButton (juce::Graphics&, int width, int height, juce::Button&, const juce::String& keyDescription) override;

protected:
    // The background and bottom line every title bar shares: a touch lighter
    // while the window is not the active one.
    static void fillTitleBarBackground (juce::DocumentWindow&, juce::Graphics&, int w, int h);

private:
    juce::Array<juce::Colour> tints;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalvornLookAndFeel)
};
