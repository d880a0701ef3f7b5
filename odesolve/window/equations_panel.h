#pragma once
// The "Equations" tab: for each equation its right-hand side and its
// starting value, a button that puts the built-in model back, and the names
// a formula may use.

#include "odesolve/formulas/parameters.h"
#include "odesolve/formulas/typed_system.h"

#include <QScrollArea>

#include <array>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

class EquationsPanel : public QScrollArea {
    Q_OBJECT
public:
    // Numbers in the texts use decimalSeparator.
    explicit EquationsPanel(const std::string& decimalSeparator, QWidget* parent = nullptr);

    std::array<QLineEdit*, kMaxEquations> Formula{};       // "y1'" ... "y10'"
    std::array<QLineEdit*, kMaxEquations> StartingValue{}; // "y1(x0)" ... "y10(x0)"
    QPushButton* BuiltIn = nullptr;                          // "Built-in model"
    // Beside it, wired by the window: the whole setup to and from the
    // clipboard, and a menu of classic systems.
    QPushButton* CopySystem = nullptr;  // "Copy system"
    QPushButton* PasteSystem = nullptr; // "Paste system"
    QPushButton* Examples = nullptr;    // "Examples"
    QLabel* Help = nullptr;
    // The labels of each row, greyed while the row is above NumEq.
    std::array<QLabel*, kMaxEquations> FormulaLabel{};
    std::array<QLabel*, kMaxEquations> StartLabel{};

    TEquationTexts Formulas() const;
    TEquationTexts StartingValues() const;
    // The parameter rows' texts, in row order.
    TParameterTexts Parameters() const;
    // Replaces every parameter row with these.
    void SetParameters(const TParameterTexts& parameters);
    // The built-in model's texts in every box.
    void SetBuiltIn();
    // Numbers now use decimalSeparator: boxes still holding a built-in text
    // get it in the new format.
    void FollowSeparator(const std::string& decimalSeparator);
    // Rows 1..numEq take part in a run, the others are shown as unused.
    void ShowUsed(int numEq);
    // The NumEq box's text as a count for ShowUsed: all ten while it is no number.
    static int UsedRows(const std::string& numEqText, const std::string& decimalSeparator);

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::string separator_;
    TParameterTexts parameters_; // held until the parameter rows exist
    QWidget* inner_; // the rows, until the tab is first shown
};
