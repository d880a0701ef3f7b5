"""agesort as a person uses it: Cyrillic texts, the four buttons, the dialogs."""

TITLE = "Упорядоченный динамический список"


def person(app, age, pol):
    app.replace_text(app.find("ВОЗРАСТ", "text"), age)
    app.replace_text(app.find("ПОЛ", "text"), pol)
    app.eventually(f"{(age, pol)} typed into the boxes", lambda: boxes(app) == (age, pol))


def add(app, age, pol):
    person(app, age, pol)
    app.click(app.find("Добавить", "push button"))
    app.eventually("the boxes emptied by Add", lambda: boxes(app) == ("", ""))


def press(app, caption):
    app.click(app.find(caption, "push button"))


def boxes(app):
    return app.text(app.find("ВОЗРАСТ", "text")), app.text(app.find("ПОЛ", "text"))


def test_add_and_show(app):
    press(app, "Показать")
    d = app.wait_dialog("agesort")
    assert d.labels == ["В списке нет элементов."], d.labels
    assert d.buttons == ["OK"]
    d.press("OK")
    add(app, "100", "Ж")
    add(app, "30", "мужской")
    press(app, "Показать")
    d = app.wait_dialog("agesort")
    assert d.text.startswith("Список:\n30 мужской\n100 Ж"), d.text
    d.key("Escape")
    assert app.no_dialog()


def test_remove_found_and_not_found(app):
    add(app, "45", "женский")
    person(app, "45", "мужской")
    press(app, "Удалить")
    d = app.wait_dialog("Error")
    assert d.labels == ["Узел\nВозраст: 45\nПол: мужской\nв списке не найден."], d.labels
    d.press("OK")
    app.eventually("the boxes emptied", lambda: boxes(app) == ("", ""))
    person(app, "45", "женский")
    press(app, "Удалить")
    d = app.wait_dialog("Warning")
    assert d.labels == ["Узел будет удален из списка!"] and d.buttons == ["OK", "Cancel"], (d.labels, d.buttons)
    d.press("OK")
    d = app.wait_dialog("Information")
    assert d.labels == ["Узел\nВозраст: 45\nПол: женский\nудален из списка. "], d.labels
    d.press("OK")
    app.eventually("the boxes emptied", lambda: boxes(app) == ("", ""))
    press(app, "Удалить")
    d = app.wait_dialog("Error")
    assert d.labels == ["Список пустой!"], d.labels
    d.press("OK")


def test_cancel_on_a_warning_keeps_everything(app):
    add(app, "20", "Ж")
    person(app, "20", "Ж")
    press(app, "Удалить")
    app.wait_dialog("Warning").key("Escape")
    assert app.no_dialog(), "a further message followed Cancel"
    assert boxes(app) == ("20", "Ж")
    press(app, "Удалить весь список")
    app.wait_dialog("Warning").press("Cancel")
    assert app.no_dialog()
    press(app, "Показать")
    d = app.wait_dialog("agesort")
    assert d.text.startswith("Список:\n20 Ж"), d.text
    d.press("OK")


def test_remove_all(app):
    add(app, "9", "М")
    add(app, "10", "Ж")
    press(app, "Удалить весь список")
    app.wait_dialog("Warning").press("OK")
    d = app.wait_dialog("Information")
    assert d.labels == ["Список удалён!"], d.labels
    d.press("OK")
    press(app, "Показать")
    assert app.wait_dialog("agesort").labels == ["В списке нет элементов."]
