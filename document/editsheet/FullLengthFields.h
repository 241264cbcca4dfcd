#pragma once

class QWidget;

// A one-line field cuts what it is given at 32,767 characters by default, and a setting
// written from it would lose the rest without a word. Every line edit that writes into a
// box's settings takes any length, as the multi-line fields do.
namespace FullLengthFields {

// The field itself when it is a line edit, and every line edit inside it.
void liftLengthLimits(QWidget* root);

} // namespace FullLengthFields
