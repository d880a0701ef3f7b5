#pragma once
// The "Equations" tab: for each equation its right-hand side and its
// starting value, the parameters with their sliders, a button that puts the
// built-in model back, and the names a formula may use.

#include "odesolve/formulas/parameters.h"
#include "odesolve/formulas/typed_system.h"
#include "odesolve/window/tab_contents.h"

#include <QScrollArea>

#include <array>
#include <string>
#include <vector>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace odesolve {

// One parameter's row; the accessible names follow its name box.
struct ParameterRow {
    QWidget* Row = nullptr;
    QLineEdit* Name = nullptr;   // "Parameter 1 name"
    QLineEdit* Value = nullptr;  // the parameter's name, as "y1(x0)" names a starting value
    QSlider* Slider = nullptr;   // "<name> slider"
    QLineEdit* From = nullptr;   // "<name> from"
    QLineEdit* To = nullptr;     // "<name> to"
    QPushButton* Remove = nullptr; // "Remove <name>"
};

class EquationsPanel : public QScrollArea {
    Q_OBJECT
public:
    // Numbers in the texts use decimalSeparator. Made with Later contents,
    // the panel has its boxes, buttons and help once Build() is called (or
    // it is first shown): the pointers below are null until then.
    explicit EquationsPanel(const std::string& decimalSeparator, QWidget* parent = nullptr,
                            TabContents contents = TabContents::Now);
    void Build();
    bool Built() const { return BuiltIn != nullptr; }

    std::array<QLineEdit*, kMaxEquations> Formula{};       // "y1'" ... "y10'"
    std::array<QLineEdit*, kMaxEquations> StartingValue{}; // "y1(x0)" ... "y10(x0)"
    QPushButton* BuiltIn = nullptr;                          // "Built-in model"
    QPushButton* AddParameter = nullptr;                     // "Add parameter", up to kMaxParameters rows
    std::vector<ParameterRow> Parameter;                     // in row order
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
    TParameterTexts Parameters() const;
    // Replaces every parameter row with these (at most kMaxParameters), shown
    // with their sliders at the values.
    void SetParameters(const TParameterTexts& parameters);
    // Another button beside "Built-in model".
    void AddButton(QPushButton* button);
    // The built-in model's texts in every box, and no parameters.
    void SetBuiltIn();
    // Numbers now use decimalSeparator: boxes still holding a built-in text
    // get it in the new format.
    void FollowSeparator(const std::string& decimalSeparator);
    // Rows 1..numEq take part in a run, the others are shown as unused.
    void ShowUsed(int numEq);
    // The NumEq box's text as a count for ShowUsed: all ten while it is no number.
    static int UsedRows(const std::string& numEqText, const std::string& decimalSeparator);

signals:
    // A slider moved its parameter's value (a drag, the wheel or a key);
    // held: the slider is still held by the mouse.
    void ParameterMoved(bool held);
    // A slider held by the mouse is let go.
    void ParameterReleased();
    // Rows were added, removed or renamed: the widgets in Parameter may be others.
    void ParametersChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    ParameterRow& addRow(const ParameterTexts& texts);
    void removeRow(QWidget* row);
    void nameRows();                         // accessible names and "Add parameter" after a change
    void followValue(const ParameterRow& row); // the slider to the value box and the range
    void slid(const ParameterRow& row, int position);
    std::string newName() const;

    std::string separator_;
    QWidget* inner_; // the rows, until the tab is first shown
    QHBoxLayout* buttons_ = nullptr;
    QVBoxLayout* parameterRows_ = nullptr;
};

} // namespace odesolve
