// KeyboardCtrl: one drawn keyboard. A picture of the keyboard with a rectangle per key (from
// AddKeyItem) and per-key state on top: label, check, selection, hover, colour and a light frame.
// Five modes choose what is drawn (KB_MODE_*); clicks and rubber-band drags select and, in the
// per-key painting mode, colour keys. Hovering can show a CKeyboardTips window.
//
// Threads: input, drawing and the animation tick run on the window's thread; any thread may change
// keys, colours and checks. The key list is guarded by one lock held for every walk, and never
// while notifying or invalidating.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pelta/controls/panel.h"
#include "pelta/core/image.h"

namespace Pelta {

class CKeyboardTips;

enum KeyboardMode : int {
    KB_MODE_NONE = 100,      // tiles with labels and icons, no picture
    KB_MODE_CUSTOM = 101,    // picture; checked, hovered and selected keys outlined; rubber band shown
    KB_MODE_LIGHT = 102,     // picture; cyan outlines whose alpha comes from the light frame
    KB_MODE_USERLIGHT = 103, // picture; keys outlined in their colour; a click paints
    KB_MODE_MUSIC = 104,     // picture; keys outlined in their colour
};

// One key. Records stay owned by the control; pointers handed out are valid until the key list
// changes (ClearItem).
struct PELTA_API KEY_INFO {
    int index = 0;
    uint32_t keyValue = 0;
    std::u16string label;
    std::u16string name;
    std::u16string tipTitle;
    std::u16string tipText;
    CRect rect; // relative to the picture's top-left
    int checked = 0;
    COLORREF colour = 0x00E1FF;
    std::unique_ptr<Image> icon;
    int iconWidth = 0;
    int iconHeight = 0;
};

class PELTA_API KeyboardCtrl : public MPanel {
public:
    static constexpr COLORREF kDefaultKeyColour = 0x00E1FF;
    static constexpr int kBandStep = 20;   // pointer travel that updates the rubber band
    static constexpr int kBandMinimum = 6; // a band narrower or lower than this selects nothing

    // Where a pointer gesture stands (the input state machine; see the table in the source).
    enum class Gesture { Idle, Pressed, Band };

    KeyboardCtrl(MObject* parent, unsigned id, CRect rect, int visible);
    ~KeyboardCtrl() override;

    const char16_t* GetClassNameW() const override { return u"KeyboardCtrl"; }
    void InitControl(PaintManager* manager) override;

    // --- keys ------------------------------------------------------------------------------
    // Appends a key; an icon file that does not load leaves the key without icon. The new index.
    int AddKeyItem(const std::u16string& label, const std::u16string& name, unsigned long keyValue, CRect rect,
                   const std::u16string& iconFile);
    void ClearItem();
    std::vector<KEY_INFO*> GetKeyItems() const;
    int GetKeyCount() const;

    // --- picture and geometry --------------------------------------------------------------
    // False (and no picture) when the file does not load.
    bool SetKeyboardImage(const std::u16string& file);
    bool HasKeyboardImage() const { return image_ != nullptr; }
    void SetWidthAndHeight(int w, int h);
    void SetControlRect(CRect rect) override;
    CRect GetRealRect(CRect rect) const { return rect.Offset(offsetX_, offsetY_); }
    CPoint GetImageOffset() const { return {offsetX_, offsetY_}; }
    // Key labels are drawn at 10 x scale pixels.
    void SetScale(double scale);
    double GetScale() const { return scale_; }

    // --- modes and state -------------------------------------------------------------------
    void SetKeyboardCtrlMode(int mode);
    int GetKeyboardCtrlMode() const;
    void SetSelectItem(int index);
    int GetSelectItem() const { return selected_; }
    int GetHoverItem() const { return hovered_; }
    void SetKeyCheck(unsigned long keyValue, int checked);
    void ResetAllItemCheck();
    void ResetAllItemCheck(int checked);
    int GetCheckItemCount() const;
    unsigned long GetCurrentKeyValue() const { return currentKeyValue_; }
    Gesture GetGesture() const { return gesture_; }
    CRect GetBandRect() const; // window coordinates; empty without an active band

    // --- colours ---------------------------------------------------------------------------
    void SetKeyColor(unsigned long keyValue, unsigned long colour);
    unsigned long GetKeyColor(unsigned long keyValue) const;
    void ResetAllItemsColor(unsigned long colour);
    void SetAllSelectColor(unsigned long colour);
    void SetLightModeColor(int white, unsigned long colour);
    void SetCustomColor(unsigned long colour);
    COLORREF GetCustomColor() const;
    void SetMusicBrightness(int brightness);
    int GetMusicBrightness() const;

    // --- light preview ---------------------------------------------------------------------
    // Frames of one intensity byte per key, frame after frame; length <= 0 (or no data) removes them.
    void SetLightModeData(const unsigned char* data, int length);
    // Frames of one colour (0x00BBGGRR) per key, frame after frame, drawn as lit keys; a black key
    // is drawn dark. They replace intensity frames (and the other way round); count <= 0 removes them.
    void SetLightModeColours(const uint32_t* colours, int count);
    // The colour key `index` shows in the current frame; 0 without colour frames.
    uint32_t GetLightColour(int index) const;
    void SetLightSpeed(int speed);
    int GetTicksPerFrame() const;
    int GetFrameIndex() const;
    int GetFrameCount() const;

    // --- texts and tips --------------------------------------------------------------------
    void SetKeyDesc(unsigned long keyValue, const std::u16string& text);
    void SetTipKey(unsigned long keyValue, const std::u16string& title, const std::u16string& text);
    void ResetTipKey();
    void EnableKBTips(bool enable) { tips_ = enable ? 1 : 0; }
    void EnableFrameSelect(int enable);
    CKeyboardTips* GetTipWindow() const { return tipWnd_.get(); }

    // --- routing ---------------------------------------------------------------------------
    void DrawControl(cairo_t* cr, CRect clip) override;
    long OnControlTimer() override;
    long OnControlMouseMove(unsigned flags, CPoint pt) override;
    long OnControlLButtonDown(unsigned flags, CPoint pt) override;
    long OnControlLButtonUp(unsigned flags, CPoint pt) override;
    long OnControlRButtonDown(unsigned flags, CPoint pt) override;
    long OnControlRButtonUp(unsigned flags, CPoint pt) override;

private:
    // What an input step asks for once the lock is released.
    struct Effect {
        bool repaint = false;
        bool notify = false;
        unsigned code = 0;
        unsigned wParam = 0;
        long lParam = 0;
    };

    // State machine (under the key lock, no drawing, no calls out).
    int KeyAt(CPoint pt) const;
    CRect KeyScreenRect(const KEY_INFO& key) const;
    void CalFrameSelect();
    Effect Hover(CPoint pt);
    Effect LeftDown(CPoint pt);
    Effect LeftUp(CPoint pt);
    Effect RightDown(CPoint pt);
    Effect RightUp(CPoint pt);
    Effect DragMove(CPoint pt);
    void Apply(const Effect& effect);
    void Repaint() { UpdateControl(1, 0); }
    KEY_INFO* FindKey(unsigned long keyValue) const;

    // Painting (reads state only).
    void PaintKeys(cairo_t* cr) const;
    void DrawNoneMode(cairo_t* cr) const;
    void DrawPicture(cairo_t* cr) const;
    void DrawCustomMode(cairo_t* cr) const;
    void DrawLightMode(cairo_t* cr) const;
    void DrawUserLightMode(cairo_t* cr) const; // modes 103 and 104
    void DrawTextAndIcon(cairo_t* cr, const KEY_INFO& key, CRect box, const FontSpec& font) const;
    void DrawBand(cairo_t* cr) const;
    void Outline(cairo_t* cr, CRect r, ARGB colour) const;
    // The outline's coverage for a key of this size, rasterised once (keys share a few sizes).
    cairo_surface_t* OutlineMask(int w, int h) const;
    uint8_t LightAlpha(int key) const;
    void DrawLightColours(cairo_t* cr) const;

    // Tip window: shown for the hovered key, hidden without one.
    void SetTips(const KEY_INFO* key, CRect screenRect, bool show);
    void UpdateTips();

    mutable std::mutex keysLock_;
    std::vector<std::unique_ptr<KEY_INFO>> keys_;
    unsigned long currentKeyValue_ = 0;
    COLORREF customColour_ = 0x0000FF;
    std::atomic<int> tips_{0};
    int hovered_ = -1;
    int selected_ = -1;
    std::unique_ptr<Image> image_;
    int mode_ = KB_MODE_NONE;
    int offsetX_ = 6;
    int offsetY_ = 6;
    int imageWidth_ = 0;
    int imageHeight_ = 0;
    double scale_ = 1.0;
    std::vector<unsigned char> light_;
    std::vector<uint32_t> lightColours_;
    int frameIndex_ = 0;
    int frameCount_ = 0;
    int musicBrightness_ = 255;
    int tickCount_ = 0;
    int ticksPerFrame_ = 0;
    int frameSelect_ = 0;
    Gesture gesture_ = Gesture::Idle;
    bool rightGesture_ = false;
    CPoint bandStart_;
    CPoint bandCurrent_;
    std::unique_ptr<CKeyboardTips> tipWnd_;
    mutable std::map<std::pair<int, int>, SurfacePtr> outlineMasks_; // window thread
};

} // namespace Pelta
