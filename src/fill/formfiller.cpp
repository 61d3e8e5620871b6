// SPDX-License-Identifier: MIT
#include "fill/formfiller.h"

#include "fill/pastekeys.h"
#include "platform/appinfo.h"
#include "platform/clipboard.h"
#include "platform/desktop.h"
#include "platform/logging.h"

#include <QKeySequence>

#include <algorithm>

namespace {

// Accepts exactly one key combination. "Ctrl+Alt+N" gives one; a two-key sequence or empty text
// gives a count other than 1 and so nullopt, and a name Qt cannot map gives Key_unknown and
// nullopt.
std::optional<QKeyCombination> keyOf(const QString &text)
{
    const QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::PortableText);
    if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown)
        return std::nullopt;
    return sequence[0];
}

// Makes a typed name fit for a key where it can: line breaks become blanks, '=' becomes '-', and
// leading '[' or ';' are stripped with the blanks after them. "[; My Site" becomes "My Site", and
// "[[" becomes empty, which isStorableName then refuses.
QString cleanName(QString name)
{
    name.replace(u'\n', u' ').replace(u'\r', u' ').replace(u'=', u'-');
    name = name.trimmed();
    while (!name.isEmpty() && (name.front() == u'[' || name.front() == u';'))
        name = name.mid(1).trimmed();
    return name;
}

} // namespace

// The Typist sends through the same keyboard and clipboard as the filler itself.
FormFiller::FormFiller(Keyboard &keyboard, Clipboard &clipboard, Desktop &desktop,
                       const PadFields &pad, AskName askName, QObject *parent)
    : QObject(parent), m_keyboard(keyboard), m_clipboard(clipboard), m_desktop(desktop), m_pad(pad),
      m_askName(std::move(askName)), m_typist(keyboard, clipboard)
{
    connect(&m_keyboard, &Keyboard::keyPressed, this, &FormFiller::onKey);
    // A step that typed nothing is still to be filled: the mark goes back to it.
    connect(&m_typist, &Typist::dropped, this, [this](int tag) {
        // Only jobs of the next-field key move the run back; a dropped click paste leaves the run
        // as it is.
        if (tag == KeyStep) {
            m_run.back();
            notify();
        }
    });
}

void FormFiller::begin(FillSettings settings)
{
    m_settings = std::move(settings);
    const FillOrder *active = m_settings.order(m_settings.activeOrder);
    // The run gets its own copy of the active order, so later changes to the stored orders reach
    // it only when an order is chosen again.
    m_run.choose(active ? std::optional<FillOrder>(*active) : std::nullopt);
    // Options that need keystrokes stay off where none can be sent; the message comes
    // when the user turns one on.
    if (m_settings.pasteOnClick && !m_keyboard.canSendKeys())
        m_settings.pasteOnClick = false;
    if (m_settings.fieldKeys && !m_keyboard.canSendKeys())
        m_settings.fieldKeys = false;
    // Sent even with no change, so the bar shows the starting mark and status.
    notify();
}

void FormFiller::grabStoredKeys()
{
    // Called apart from begin. It does nothing when the option is off or the keys are already
    // held, and it reports the change only when grabbing fails.
    if (m_settings.fieldKeys && !m_keysOn && !grabKeys()) {
        // Not one key could be had: the option is off, and saved so, so that the message
        // does not come back at every start.
        m_settings.fieldKeys = false;
        emit settingsChanged();
    }
}

FieldForm FormFiller::clickForm(bool shift) const
{
    // With paste on click, a plain click gives the decoded text and Shift the text as written.
    // Otherwise Shift flips copyDecoded: with copyDecoded off, Shift gives Decoded, and with it
    // on, Shift gives AsWritten.
    if (m_settings.pasteOnClick)
        return shift ? FieldForm::AsWritten : FieldForm::Decoded;
    return shift != m_settings.copyDecoded ? FieldForm::Decoded : FieldForm::AsWritten;
}

bool FormFiller::needKeystrokes()
{
    // When keystrokes cannot be sent, the user is told and false comes back.
    if (m_keyboard.canSendKeys())
        return true;
    m_desktop.messageBox(
        QStringLiteral("Quillet cannot type into other programs here: the display does not let "
                       "programs send keystrokes (the X server has no XTEST extension). The "
                       "buttons still copy to the clipboard."),
        MessageStyle::Critical, AppInfo::Title);
    return false;
}

bool FormFiller::setPasteOnClick(bool on)
{
    // The keyboard is prepared only when the option goes from off to on, before canSendKeys is
    // checked.
    if (on && !m_settings.pasteOnClick)
        m_keyboard.prepare();
    if (on && !needKeystrokes())
        on = false;
    if (m_settings.pasteOnClick != on) {
        m_settings.pasteOnClick = on;
        emit settingsChanged();
    }
    // Returns the value in effect, which is false whenever the keystroke check refused, so the
    // caller can show the real state.
    return on;
}

void FormFiller::setTabAfterPaste(bool on)
{
    if (m_settings.tabAfterPaste != on) {
        m_settings.tabAfterPaste = on;
        emit settingsChanged();
    }
}

void FormFiller::setCopyDecoded(bool on)
{
    if (m_settings.copyDecoded != on) {
        m_settings.copyDecoded = on;
        emit settingsChanged();
    }
}

void FormFiller::setReplaceText(bool on)
{
    if (m_settings.replaceText != on) {
        m_settings.replaceText = on;
        emit settingsChanged();
    }
}

// Turning on goes through three stages: prepare, the keystroke check, then grabbing. A failure at
// any stage turns the option off and releases keys already held. Turning off only releases them.
bool FormFiller::setFieldKeys(bool on)
{
    if (on && !m_settings.fieldKeys)
        m_keyboard.prepare();
    if (on && !needKeystrokes())
        on = false;
    if (on && !m_keysOn && !grabKeys())
        on = false;
    if (!on && m_keysOn) {
        m_keyboard.ungrabKeys();
        m_keysOn = false;
    }
    if (m_settings.fieldKeys != on) {
        m_settings.fieldKeys = on;
        emit settingsChanged();
    }
    return on;
}

QStringList FormFiller::pasteKeyProblems() const
{
    QStringList problems;
    for (const PasteKeys::Entry &entry : m_settings.pasteKeys) {
        // A blank keystroke is not reported; only text that is set but gives no single key is.
        if (!entry.keystroke.trimmed().isEmpty() && !keyOf(entry.keystroke.trimmed()))
            problems << QStringLiteral("\"%1=%2\" in [Paste Keys] is not a key")
                            .arg(entry.windowClass, entry.keystroke);
    }
    return problems;
}

// Each of the three keys is parsed anew from the settings. Unparsable text is reported unless it
// is blank. A key the same as an earlier one is refused: if next and back are both Ctrl+Alt+N,
// next is grabbed and back is reported and dropped. A key the keyboard refuses is dropped with its
// reason.
bool FormFiller::grabKeys()
{
    m_keysOn = true;
    m_next = keyOf(m_settings.nextFieldKey);
    m_back = keyOf(m_settings.backKey);
    m_restart = keyOf(m_settings.restartKey);
    // The fields are references, so reset() on an entry clears m_next, m_back or m_restart itself.
    const struct
    {
        const char *what;
        const QString &text;
        std::optional<QKeyCombination> &key;
    } keys[] = {{"next-field key", m_settings.nextFieldKey, m_next},
                {"back key", m_settings.backKey, m_back},
                {"restart key", m_settings.restartKey, m_restart}};
    QStringList problems;
    for (size_t i = 0; i < std::size(keys); ++i) {
        const auto &k = keys[i];
        const QString what = QString::fromLatin1(k.what);
        if (!k.key) {
            if (!k.text.trimmed().isEmpty())
                problems << QStringLiteral("\"%1\" (the %2) is not a key").arg(k.text, what);
            continue;
        }
        const QString name = QKeySequence(*k.key).toString(QKeySequence::PortableText);
        // One key cannot do two things: the first of them keeps it.
        const auto same = std::find_if(keys, keys + i, [&](const auto &before) {
            return before.key && *before.key == *k.key;
        });
        if (same != keys + i) {
            problems << QStringLiteral("%1 (the %2) is already the %3")
                            .arg(name, what, QString::fromLatin1(same->what));
            // Reset so onKey never acts on a key this filler does not hold.
            k.key.reset();
            continue;
        }
        switch (m_keyboard.grabKey(*k.key)) {
        case KeyGrab::Grabbed:
            break;
        case KeyGrab::Taken:
            problems << QStringLiteral("%1 (the %2) is held by another program").arg(name, what);
            k.key.reset();
            break;
        case KeyGrab::Unsupported:
            problems << QStringLiteral("%1 (the %2) is on no key of this keyboard").arg(name, what);
            k.key.reset();
            break;
        }
    }
    problems += pasteKeyProblems();
    if (!problems.isEmpty()) {
        qCWarning(lcPlatform).noquote() << "global keys:" << problems.join(QStringLiteral("; "));
        m_desktop.messageBox(QStringLiteral("Quillet cannot use these keys:\n\n") +
                                 problems.join(u'\n') +
                                 QStringLiteral("\n\nThe other keys and the buttons work. "
                                                "Choose other keys in Quillet.ini, section "
                                                "[Fill]."),
                             MessageStyle::Plain, AppInfo::Title);
    }
    // Succeeds when at least one key is held; otherwise every grab is released.
    m_keysOn = m_next || m_back || m_restart;
    if (!m_keysOn)
        m_keyboard.ungrabKeys();
    return m_keysOn;
}

void FormFiller::padLoaded(const QString &path)
{
    // Loading the same path again keeps the run where it is; the first load, or a different path,
    // starts it over.
    const bool another = !m_padLoaded || path != m_padPath;
    m_padLoaded = true;
    m_padPath = path;
    if (another)
        m_run.restart();
    notify();
}

bool FormFiller::paste(const FocusedWindow &focus, const QString &text, bool tab, JobTag tag)
{
    // Nothing is sent to windows of another kind, and false tells the caller no job was queued.
    if (focus.kind != FocusedWindow::Kind::Other)
        return false;
    // The keystroke comes from the user's [Paste Keys] list, matched on the window's instance and
    // class names.
    const QString keystroke =
        PasteKeys(m_settings.pasteKeys).keystrokeFor(focus.instanceName, focus.className);
    const std::optional<QKeyCombination> key = keyOf(keystroke);
    if (!key) {
        qCWarning(lcFill).noquote() << "the paste keystroke" << keystroke << "is no key";
        return false;
    }
    Typist::Job job;
    job.window = focus.id;
    job.text = text;
    // Terminals that paste with Shift+Insert paste the primary selection.
    job.primary = PasteKeys::usesPrimary(keystroke);
    Typist::Stroke pasteStroke;
    // A window that pastes with another keystroke than Ctrl+V is a terminal, where Ctrl+A is
    // a control character, not a selection.
    if (m_settings.replaceText && keystroke == PasteKeys::DefaultKeystroke)
        pasteStroke.keys.append(QKeyCombination(Qt::ControlModifier, Qt::Key_A));
    pasteStroke.keys.append(*key);
    job.strokes.append(pasteStroke);
    // The Tab is a stroke of its own, after the paste.
    if (tab)
        job.strokes.append(Typist::Stroke{{QKeyCombination(Qt::Key_Tab)}, true});
    job.tag = tag;
    // The primary selection is set before the job is queued, so it holds the text when
    // Shift+Insert is sent.
    if (job.primary)
        m_clipboard.setSelectionText(text);
    m_typist.type(std::move(job));
    return true;
}

// While recording, each copied button is appended and the run is still moved, so recording and
// filling can go on at the same time. The paste uses the form the click chose.
void FormFiller::fieldCopied(int index, FieldForm form)
{
    if (m_recording) {
        m_recording->append(index);
        notify();
    }
    m_run.clicked(index);
    if (m_settings.pasteOnClick)
        paste(m_keyboard.focusedWindow(), m_pad.fieldText(index, form), m_settings.tabAfterPaste,
              ClickPaste);
    notify();
}

void FormFiller::nameClicked()
{
    // Clicks on the name only mean something while recording, where each one adds a skip step.
    if (!m_recording)
        return;
    m_recording->append(FillOrder::Skip);
    notify();
}

// An empty or unknown name leaves no order active and the bar walk in its place; settingsChanged
// is sent even when nothing changed.
void FormFiller::chooseOrder(const QString &name)
{
    const FillOrder *order = name.isEmpty() ? nullptr : m_settings.order(name);
    m_settings.activeOrder = order ? order->name : QString();
    m_run.choose(order ? std::optional<FillOrder>(*order) : std::nullopt);
    emit settingsChanged();
    notify();
}

void FormFiller::deleteOrder(const QString &name)
{
    // Checked before the delete, which clears activeOrder in the settings; the run's own copy of
    // the order is what is compared.
    const bool wasActive =
        m_run.activeOrder() && m_run.activeOrder()->name.compare(name, Qt::CaseInsensitive) == 0;
    m_settings.deleteOrder(name);
    if (wasActive)
        m_run.choose(std::nullopt);
    emit settingsChanged();
    notify();
}

void FormFiller::startRecording()
{
    m_recording = QList<int>();
    notify();
}

void FormFiller::stopRecording()
{
    if (!m_recording)
        return;
    const QList<int> steps = *m_recording;
    // The recording ends, and the bar shows it, before the name is asked for.
    m_recording.reset();
    notify();
    // An empty recording is dropped without asking for a name.
    if (steps.isEmpty())
        return;
    // The suggested name counts the stored orders: with 2 stored it is "Site 3". A cancelled
    // answer, or a name that is still not storable after cleaning, drops the recording.
    const std::optional<QString> answer =
        m_askName(QStringLiteral("Site %1").arg(m_settings.orders.size() + 1));
    const QString name = answer ? cleanName(*answer) : QString();
    if (!FillOrder::isStorableName(name))
        return;
    // A name that matches a stored order, in any case, replaces that order's steps; chooseOrder
    // then makes it active and starts it from its first step.
    m_settings.saveOrder(FillOrder{name, steps});
    chooseOrder(name);
}

void FormFiller::onKey(QKeyCombination key)
{
    // Next, back and restart are tried in turn; grabKeys never leaves two of them on the same key.
    if (m_next && key == *m_next)
        nextField();
    else if (m_back && key == *m_back)
        backField();
    else if (m_restart && key == *m_restart)
        restartOrder();
}

void FormFiller::nextField()
{
    // Without a PAD file there is no text to paste, so the key does nothing.
    if (!m_padLoaded)
        return;
    if (m_run.hasEnded()) {
        // A press after the last step does nothing; the bar says why.
        emit orderEnded();
        return;
    }
    const FocusedWindow focus = m_keyboard.focusedWindow();
    // For windows of another kind the press is ignored and the run stays where it is.
    if (focus.kind != FocusedWindow::Kind::Other)
        return;
    const std::optional<FillRun::Step> step = m_run.advance();
    if (!step)
        return;
    // A skip step sends Tab alone, tagged KeyStep so that a dropped job moves the mark back.
    if (step->step == FillOrder::Skip) {
        Typist::Job skip;
        skip.window = focus.id;
        skip.strokes.append(Typist::Stroke{{QKeyCombination(Qt::Key_Tab)}, false});
        skip.tag = KeyStep;
        m_typist.type(std::move(skip));
    } else {
        // A form needs the text as it reads, not as XML writes it.
        const FieldForm form = FieldForm::Decoded;
        // GrabField also puts the text on the clipboard, as a click on the button would.
        m_pad.GrabField(step->step, m_clipboard, form);
        // When no paste job was queued, the step is taken back so it stays marked.
        if (!paste(focus, m_pad.fieldText(step->step, form), true, KeyStep))
            m_run.back();
    }
    notify();
    // orderEnded comes with the last step and again at each later press.
    if (m_run.hasEnded())
        emit orderEnded();
}

void FormFiller::backField()
{
    m_run.back();
    notify();
}

void FormFiller::restartOrder()
{
    m_run.restart();
    notify();
}

void FormFiller::notify()
{
    const QList<int> steps = m_run.steps();
    // A skip can come next only in an active order, since the bar walk has none; then the mark is
    // Skip rather than a button.
    const bool skipNext = m_run.activeOrder() && m_run.position() < steps.size() &&
                          steps[m_run.position()] == FillOrder::Skip;
    emit markChanged(skipNext ? std::optional<int>(FillOrder::Skip) : m_run.markedButton());
    // The count of recorded steps, or nullopt when not recording.
    emit recordingChanged(m_recording ? std::optional<int>(int(m_recording->size()))
                                      : std::nullopt);
    QString status = m_run.statusText();
    // While recording, the recorded steps replace the order's status.
    if (m_recording) {
        const QString steps = FillOrder::stepsText(*m_recording).isEmpty()
                                  ? QStringLiteral("no step yet")
                                  : QString::fromUtf8(FillOrder::stepsText(*m_recording));
        status = QStringLiteral("Recording a fill order: ") + steps;
    }
    emit statusChanged(status);
}
