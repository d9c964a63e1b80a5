// Conversions between the library's UTF-8 texts and Qt's strings, and the message boxes of the
// viewer with the texts as the library words them.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace velview::viewer {

inline QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string S(const QString& s) { return s.toStdString(); }

// Message texts break lines with "\r" (and "\r\n"); Qt wants "\n".
QString MessageText(std::string_view text);

enum class MessageKind { Information, Warning, Question };
// Nobody is there to answer (the headless screenshot mode): questions take their default
// answers, which are not remembered as the user's.
void SetUnattended(bool on);
bool Unattended();
// Where messages go instead of message boxes (tests answer questions with it); an empty
// handler restores the boxes.
using MessageHandler = std::function<bool(MessageKind kind, const std::string& text)>;
void SetMessageHandler(MessageHandler handler);

void Information(QWidget* parent, std::string_view text);
void Warning(QWidget* parent, std::string_view text);
// Yes / No with No focused (Yes with `yesDefault`, for questions that lose nothing); true for
// Yes.
bool AskYesNo(QWidget* parent, std::string_view text, bool yesDefault = false);

// A question answered with one of several buttons (their texts in order): the index of the
// button, or -1 when the box was closed or its Escape button (`escapeIndex`) was pressed.
// Without a choice handler but with a message handler, the message handler is asked: true
// stands for the default button, false for closing the box.
using ChoiceHandler = std::function<int(const std::string& text, const std::vector<std::string>& buttons)>;
void SetChoiceHandler(ChoiceHandler handler);
int AskChoice(QWidget* parent, std::string_view text, const std::vector<std::string>& buttons, int defaultIndex,
              int escapeIndex = -1);
// An information question with OK / Cancel, OK focused; true for OK. Handlers see a Question.
bool AskOkCancel(QWidget* parent, std::string_view text);

}  // namespace velview::viewer
