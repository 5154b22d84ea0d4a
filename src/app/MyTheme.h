// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The shell's colour scheme and font families. One instance, currentTheme; firing it makes
// the root re-apply the palette. The shell always uses the dark scheme.
class MyTheme : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(CurrentTheme)
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY themeChanged)
    Q_PROPERTY(QColor primary READ primary NOTIFY themeChanged)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY themeChanged)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY themeChanged)
    Q_PROPERTY(QColor onSecondary READ onSecondary NOTIFY themeChanged)
    /// Secondary text on the survey screens.
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY themeChanged)
    Q_PROPERTY(QColor error READ error NOTIFY themeChanged)
    Q_PROPERTY(QColor onError READ onError NOTIFY themeChanged)
    Q_PROPERTY(QColor background READ background NOTIFY themeChanged)
    Q_PROPERTY(QColor onBackground READ onBackground NOTIFY themeChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY themeChanged)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY themeChanged)
    /// Accent blue of dialogs, buttons and highlighted items (the scheme's on-secondary).
    Q_PROPERTY(QColor accent READ onSecondary NOTIFY themeChanged)
    Q_PROPERTY(QString clockFontFamily READ clockFontFamily CONSTANT)
    Q_PROPERTY(QString emojiFontFamily READ emojiFontFamily CONSTANT)
    Q_PROPERTY(QString iconFontFamily READ iconFontFamily CONSTANT)
    /// Family of the text that Qt Quick Controls draw themselves (the password field).
    Q_PROPERTY(QString controlFontFamily READ controlFontFamily CONSTANT)

    // Tokens: one value per role, the same in every scheme.
    /// Body of a lit home menu tile.
    Q_PROPERTY(QColor tileLitBackground READ tileLitBackground CONSTANT)
    /// Body of the lit "FollowUp" tile.
    Q_PROPERTY(QColor followUpTileLitBackground READ followUpTileLitBackground CONSTANT)
    /// Status indicator, StatusState.Good.
    Q_PROPERTY(QColor statusGood READ statusGood CONSTANT)
    /// Status indicator, StatusState.Warning.
    Q_PROPERTY(QColor statusWarning READ statusWarning CONSTANT)
    /// Status indicator, StatusState.Error.
    Q_PROPERTY(QColor statusError READ statusError CONSTANT)
    /// Status indicator, StatusState.Empty.
    Q_PROPERTY(QColor statusEmpty READ statusEmpty CONSTANT)
    /// Protocol area running: status text and countdown box.
    Q_PROPERTY(QColor protocolActive READ protocolActive CONSTANT)
    /// Protocol area waiting for a tap: label and status text.
    Q_PROPERTY(QColor protocolPending READ protocolPending CONSTANT)
    /// Protocol area off: label and status text.
    Q_PROPERTY(QColor protocolInactive READ protocolInactive CONSTANT)
    /// Text and icons on a coloured body: tiles, indicators, buttons, headings.
    Q_PROPERTY(QColor onColour READ onColour CONSTANT)
    /// Body of the light dialogs and sheets: weighing, QR code, password sheet.
    Q_PROPERTY(QColor lightSurface READ lightSurface CONSTANT)
    /// Strong text on a light body.
    Q_PROPERTY(QColor textOnLight READ textOnLight CONSTANT)
    /// Grey text and icons on a light body: rows, cards, sheet, weighing values.
    Q_PROPERTY(QColor mutedTextOnLight READ mutedTextOnLight CONSTANT)
    /// Running text of the weighing dialog.
    Q_PROPERTY(QColor bodyTextOnLight READ bodyTextOnLight CONSTANT)
    /// The password sheet's error line.
    Q_PROPERTY(QColor errorTextOnLight READ errorTextOnLight CONSTANT)
    /// Light grey body of rows, simple buttons, cards and the list selector.
    Q_PROPERTY(QColor rowBackground READ rowBackground CONSTANT)
    /// The same body while pressed.
    Q_PROPERTY(QColor rowPressedBackground READ rowPressedBackground CONSTANT)
    /// Border of a settings menu row.
    Q_PROPERTY(QColor rowBorder READ rowBorder CONSTANT)
    /// Body of a disabled icon button.
    Q_PROPERTY(QColor disabledButtonBackground READ disabledButtonBackground CONSTANT)
    /// The "Disconnect" button.
    Q_PROPERTY(QColor dangerButtonBackground READ dangerButtonBackground CONSTANT)
    /// A progress dot not yet reached.
    Q_PROPERTY(QColor loadingDotIdle READ loadingDotIdle CONSTANT)
    /// The transient message bar.
    Q_PROPERTY(QColor messageBarBackground READ messageBarBackground CONSTANT)
    /// The About page's mark on a ready cloud row.
    Q_PROPERTY(QColor cloudReadyMark READ cloudReadyMark CONSTANT)
    /// Body of a text field.
    Q_PROPERTY(QColor fieldBackground READ fieldBackground CONSTANT)
    /// Border of a text field without focus.
    Q_PROPERTY(QColor fieldBorder READ fieldBorder CONSTANT)
    /// Placeholder text of a text field.
    Q_PROPERTY(QColor placeholderText READ placeholderText CONSTANT)
    /// Behind the on-screen keyboard.
    Q_PROPERTY(QColor keyboardBackground READ keyboardBackground CONSTANT)
    /// A key of the on-screen keyboard.
    Q_PROPERTY(QColor keyBackground READ keyBackground CONSTANT)
    /// The same key while pressed.
    Q_PROPERTY(QColor keyPressedBackground READ keyPressedBackground CONSTANT)
    /// Dark veil behind the passcode page.
    Q_PROPERTY(QColor scrim READ scrim CONSTANT)
    /// Texts, circles and bare keys on the veil.
    Q_PROPERTY(QColor textOnScrim READ textOnScrim CONSTANT)
    /// Body of a passcode digit key.
    Q_PROPERTY(QColor passcodeKey READ passcodeKey CONSTANT)
    /// The same key while pressed.
    Q_PROPERTY(QColor passcodeKeyPressed READ passcodeKeyPressed CONSTANT)
    /// Border of a passcode digit key.
    Q_PROPERTY(QColor passcodeKeyBorder READ passcodeKeyBorder CONSTANT)
    /// The amber edge strip of an answer option.
    Q_PROPERTY(QColor choiceMarkStrip READ choiceMarkStrip CONSTANT)
    /// Label of an unmarked text option.
    Q_PROPERTY(QColor choiceLabel READ choiceLabel CONSTANT)
    /// Frame around an emoji option.
    Q_PROPERTY(QColor choiceEmojiFrame READ choiceEmojiFrame CONSTANT)
    /// " Next" on the response page while nothing is marked.
    Q_PROPERTY(QColor surveyNextIdle READ surveyNextIdle CONSTANT)
    /// Corner radius of a capsule button.
    Q_PROPERTY(qreal capsuleRadius READ capsuleRadius CONSTANT)
    /// Corner radius of a home menu tile.
    Q_PROPERTY(qreal tileRadius READ tileRadius CONSTANT)
    /// Corner radius of rows, simple buttons and cards.
    Q_PROPERTY(qreal rowRadius READ rowRadius CONSTANT)
    /// Icon size in rows and cards.
    Q_PROPERTY(qreal rowIconSize READ rowIconSize CONSTANT)
    /// Height of a settings menu row.
    Q_PROPERTY(qreal menuRowHeight READ menuRowHeight CONSTANT)
    /// Label size of a settings menu row.
    Q_PROPERTY(qreal menuRowLabelSize READ menuRowLabelSize CONSTANT)
    /// Default height of a list data row.
    Q_PROPERTY(qreal dataRowHeight READ dataRowHeight CONSTANT)
    /// Default title size of a list data row.
    Q_PROPERTY(qreal dataRowFontSize READ dataRowFontSize CONSTANT)
    /// Gap under a list data row.
    Q_PROPERTY(qreal dataRowGap READ dataRowGap CONSTANT)
    /// Subtitle size of a list data row.
    Q_PROPERTY(qreal rowSubtitleSize READ rowSubtitleSize CONSTANT)
    /// Trailing text size of a list data row.
    Q_PROPERTY(qreal rowTrailingSize READ rowTrailingSize CONSTANT)
    /// Default label size of a simple button.
    Q_PROPERTY(qreal simpleButtonFontSize READ simpleButtonFontSize CONSTANT)
    /// Height of the "Disconnect" button.
    Q_PROPERTY(qreal dangerButtonHeight READ dangerButtonHeight CONSTANT)
    /// Spinner and icon of the "Disconnect" button.
    Q_PROPERTY(qreal dangerButtonSpinnerSize READ dangerButtonSpinnerSize CONSTANT)
    /// Width of the message dialog's "Continue".
    Q_PROPERTY(qreal alertButtonWidth READ alertButtonWidth CONSTANT)
    /// Default stroke of a spinner.
    Q_PROPERTY(qreal spinnerStroke READ spinnerStroke CONSTANT)
    /// Side of a page's loading spinner.
    Q_PROPERTY(qreal loadingItemsSize READ loadingItemsSize CONSTANT)
    /// Stroke of a page's loading spinner.
    Q_PROPERTY(qreal loadingItemsStroke READ loadingItemsStroke CONSTANT)
    /// Side of the cloud QR code.
    Q_PROPERTY(qreal qrCodeSize READ qrCodeSize CONSTANT)
    /// Quiet zone around the cloud QR code.
    Q_PROPERTY(qreal qrQuietZone READ qrQuietZone CONSTANT)
    /// One way of the pulse of lit tiles and the pending protocol text (ms).
    Q_PROPERTY(int pulseDuration READ pulseDuration CONSTANT)
    /// Steps a second of that pulse: each is a frame drawn by the CPU on the device.
    Q_PROPERTY(int pulseRate READ pulseRate CONSTANT)
    /// Fade between the views of a settings page (ms).
    Q_PROPERTY(int viewFadeDuration READ viewFadeDuration CONSTANT)
    /// Slide of a settings page in and out (ms).
    Q_PROPERTY(int pageSwitchDuration READ pageSwitchDuration CONSTANT)
    /// Slide of the Wi-Fi list selector's thumb (ms).
    Q_PROPERTY(int selectorSlideDuration READ selectorSlideDuration CONSTANT)
    /// Fade of the message bar and the password sheet (ms).
    Q_PROPERTY(int popupFadeDuration READ popupFadeDuration CONSTANT)
    /// Shake of the passcode circles after a wrong code (ms).
    Q_PROPERTY(int shakeDuration READ shakeDuration CONSTANT)
    /// One turn of a spinner (ms).
    Q_PROPERTY(int spinnerTurnDuration READ spinnerTurnDuration CONSTANT)
    /// How long a survey page's transient message shows (ms).
    Q_PROPERTY(int messageDuration READ messageDuration CONSTANT)
public:
    struct Scheme {
        bool dark;
        QColor primary, onPrimary, secondary, onSecondary, tertiary, error, onError, background,
            onBackground, surface, onSurface;
    };
    static const Scheme &lightScheme();
    static const Scheme &darkScheme();

    static MyTheme &instance();
    static MyTheme *create(QQmlEngine *, QJSEngine *);

    bool dark() const { return scheme().dark; }
    QColor primary() const { return scheme().primary; }
    QColor onPrimary() const { return scheme().onPrimary; }
    QColor secondary() const { return scheme().secondary; }
    QColor onSecondary() const { return scheme().onSecondary; }
    QColor tertiary() const { return scheme().tertiary; }
    QColor error() const { return scheme().error; }
    QColor onError() const { return scheme().onError; }
    QColor background() const { return scheme().background; }
    QColor onBackground() const { return scheme().onBackground; }
    QColor surface() const { return scheme().surface; }
    QColor onSurface() const { return scheme().onSurface; }
    QString clockFontFamily() const { return QStringLiteral("Azeret Mono"); }
    QString emojiFontFamily() const { return QStringLiteral("Noto Color Emoji"); }
    QString iconFontFamily() const { return QStringLiteral("Material Icons"); }
    QString controlFontFamily() const { return QStringLiteral("DejaVu Sans"); }

    static QColor tileLitBackground() { return QColor::fromRgba(0xFF33C600); }
    static QColor followUpTileLitBackground() { return QColor::fromRgba(0xFF02BFD4); }
    static QColor statusGood() { return QColor::fromRgba(0xFF33C600); }
    static QColor statusWarning() { return QColor::fromRgba(0xFFF5B100); }
    static QColor statusError() { return QColor::fromRgba(0xFFE40000); }
    static QColor statusEmpty() { return QColor::fromRgba(0xFF474747); }
    static QColor protocolActive() { return QColor::fromRgba(0xFF6CD402); }
    static QColor protocolPending() { return QColor::fromRgba(0xFFF5B100); }
    static QColor protocolInactive() { return QColor::fromRgba(0xFF626262); }
    static QColor onColour() { return QColor::fromRgba(0xFFFFFFFF); }
    static QColor lightSurface() { return QColor::fromRgba(0xFFFFFFFF); }
    static QColor textOnLight() { return QColor::fromRgba(0xFF000000); }
    static QColor mutedTextOnLight() { return QColor::fromRgba(0xFF626262); }
    static QColor bodyTextOnLight() { return QColor::fromRgba(0xFF2F2F2F); }
    static QColor errorTextOnLight() { return QColor::fromRgba(0xFFE40000); }
    static QColor rowBackground() { return QColor::fromRgba(0xFFEAEAEA); }
    static QColor rowPressedBackground() { return QColor::fromRgba(0xFFD6D6D6); }
    static QColor rowBorder() { return QColor::fromRgba(0xFFD1D1D1); }
    static QColor disabledButtonBackground() { return QColor::fromRgba(0xFFF5F5F5); }
    static QColor dangerButtonBackground() { return QColor::fromRgba(0xFFFF4949); }
    static QColor loadingDotIdle() { return QColor::fromRgba(0xFFC4C4C4); }
    static QColor messageBarBackground() { return QColor::fromRgba(0xFF323232); }
    static QColor cloudReadyMark() { return QColor::fromRgba(0xFF4CAF50); }
    static QColor fieldBackground() { return QColor::fromRgba(0xFFF5F5F5); }
    static QColor fieldBorder() { return QColor::fromRgba(0xFFD1D1D1); }
    static QColor placeholderText() { return QColor::fromRgba(0xFF9E9E9E); }
    static QColor keyboardBackground() { return QColor::fromRgba(0xFF1E1E1E); }
    static QColor keyBackground() { return QColor::fromRgba(0xFF333333); }
    static QColor keyPressedBackground() { return QColor::fromRgba(0xFF5A5A5A); }
    static QColor scrim() { return QColor::fromRgba(0xCC000000); }
    static QColor textOnScrim() { return QColor::fromRgba(0xFFFFFFFF); }
    static QColor passcodeKey() { return QColor::fromRgba(0xFFFFFFFF); }
    static QColor passcodeKeyPressed() { return QColor::fromRgba(0xFFDDDDDD); }
    static QColor passcodeKeyBorder() { return QColor::fromRgba(0x4D000000); }
    static QColor choiceMarkStrip() { return QColor::fromRgba(0xFFF5B100); }
    static QColor choiceLabel() { return QColor::fromRgba(0xFF3F3F3F); }
    static QColor choiceEmojiFrame() { return QColor::fromRgba(0xFFE4E4E4); }
    static QColor surveyNextIdle() { return QColor::fromRgba(0xFFE5E5E5); }
    static constexpr qreal capsuleRadius() { return 63; }
    static constexpr qreal tileRadius() { return 20; }
    static constexpr qreal rowRadius() { return 5; }
    static constexpr qreal rowIconSize() { return 28; }
    static constexpr qreal menuRowHeight() { return 85; }
    static constexpr qreal menuRowLabelSize() { return 22; }
    static constexpr qreal dataRowHeight() { return 120; }
    static constexpr qreal dataRowFontSize() { return 25; }
    static constexpr qreal dataRowGap() { return 10; }
    static constexpr qreal rowSubtitleSize() { return 15; }
    static constexpr qreal rowTrailingSize() { return 20; }
    static constexpr qreal simpleButtonFontSize() { return 21; }
    static constexpr qreal dangerButtonHeight() { return 75; }
    static constexpr qreal dangerButtonSpinnerSize() { return 28; }
    static constexpr qreal alertButtonWidth() { return 140; }
    static constexpr qreal spinnerStroke() { return 4; }
    static constexpr qreal loadingItemsSize() { return 100; }
    static constexpr qreal loadingItemsStroke() { return 8; }
    static constexpr qreal qrCodeSize() { return 200; }
    static constexpr qreal qrQuietZone() { return 10; }
    static constexpr int pulseDuration() { return 1000; }
    // Each step is a frame drawn on the CPU; a second-long fade in twelve steps of 1/12 reads as
    // smooth at arm's length, at three fifths of the cost of twenty.
    static constexpr int pulseRate() { return 12; }
    static constexpr int viewFadeDuration() { return 200; }
    static constexpr int pageSwitchDuration() { return 200; }
    static constexpr int selectorSlideDuration() { return 200; }
    static constexpr int popupFadeDuration() { return 150; }
    static constexpr int shakeDuration() { return 500; }
    static constexpr int spinnerTurnDuration() { return 1100; }
    static constexpr int messageDuration() { return 4000; }

    /// The indicator colour of a StatusState.
    Q_INVOKABLE QColor statusColor(int state) const;

    /// Announces a theme change to every listener.
    Q_INVOKABLE void fire() { Q_EMIT themeChanged(); }

Q_SIGNALS:
    void themeChanged();

private:
    explicit MyTheme(QObject *parent = nullptr);
    // The theme mode is dark, always, whatever the platform prefers.
    const Scheme &scheme() const { return darkScheme(); }
};

inline MyTheme &currentTheme() { return MyTheme::instance(); }
