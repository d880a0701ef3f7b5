"""agesort as a person uses it: Cyrillic texts, the four buttons, the dialogs."""

from harness.agesort import TITLE, add, boxes, person, press  # noqa: F401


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


def test_a_listing_taller_than_the_screen_scrolls_and_reads_whole(app):
    """More persons than the screen has lines for: the listing scrolls in a box
    that an assistive tool reads as the whole text, every person in order."""
    persons = [(str(i * 37 % 101), "Ж" if i % 2 else "мужской") for i in range(60)]
    app.click(app.find("ВОЗРАСТ", "text"))
    for age, pol in persons:  # Return in ВОЗРАСТ goes on to ПОЛ, Return there adds
        app.type(age)
        app.key("Return")
        app.type(pol)
        app.key("Return")
    app.eventually("the sixty persons listed", lambda: the_list(app).childCount == len(persons))
    press(app, "Показать")
    d = app.wait_dialog("agesort")
    expected = "Список:\n" + "".join(f"{age} {pol}\n" for age, pol in sorted(persons, reverse=True))
    assert d.labels == [] and d.texts == [expected], (d.labels, d.texts)
    assert d.acc.description == expected
    assert d.buttons == ["OK"]
    d.press("OK")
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


def set_clipboard(app, text, selection="clipboard"):
    import subprocess
    # xclip stays behind to serve the clipboard until someone else takes it.
    subprocess.run(["xclip", "-selection", selection, "-i"], input=text.encode(), env=app.desktop.env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10, check=True)


def test_a_paste_is_judged_whole_however_long(app):
    person(app, "7", "Ж")
    app.click(app.find("ВОЗРАСТ", "text"))
    app.key("End")
    set_clipboard(app, "25\n")  # as a spreadsheet copies a cell
    app.key("ctrl+v")
    app.eventually("the paste taken without its line break", lambda: boxes(app) == ("725", "Ж"))
    # Refused whole, however far in the character the code page lacks; the
    # key typed after it shows the paste was taken in and left nothing.
    set_clipboard(app, "ж" * 40000 + "中")
    app.key("ctrl+v")
    app.type("9")
    app.eventually("the long paste refused, the box as it was", lambda: boxes(app) == ("7259", "Ж"))
    # A paste that fits the code page is cut to the 20 characters kept.
    set_clipboard(app, "ж" * 40000)
    app.key("ctrl+a", "ctrl+v")
    app.eventually("the long paste cut to 20 characters", lambda: boxes(app) == ("ж" * 20, "Ж"))
    # The middle button pastes the selection, under the same rules.
    pol_box = app.find("ПОЛ", "text")
    app.click(pol_box)
    set_clipboard(app, "ж" * 40000 + "\t", "primary")
    app.desktop.xdotool("click", "2")
    app.type("е")
    app.eventually("the long selection refused", lambda: boxes(app) == ("ж" * 20, "Же"))
    set_clipboard(app, "нский\r\n", "primary")
    app.desktop.xdotool("click", "2")
    app.eventually("the selection taken without its line break", lambda: boxes(app) == ("ж" * 20, "Женский"))
    assert app.no_dialog()


def the_list(app):
    return app.find("Список персон", "list")


def items(app):
    return [item.name for item in the_list(app)]


def test_the_list_shows_everyone_and_a_click_or_enter_picks_a_person(app):
    age_box, pol_box = app.find("ВОЗРАСТ", "text"), app.find("ПОЛ", "text")
    app.click(age_box)
    app.type("45")
    app.key("Return")
    app.eventually("the focus in ПОЛ after Return", lambda: app.focused(pol_box))
    app.type("женский")
    app.key("Return")
    app.eventually("the person added by Return", lambda: items(app) == ["45 женский"])
    assert boxes(app) == ("", "") and app.focused(age_box)
    add(app, "30", "мужской")
    add(app, "30", "мужской")
    add(app, "100", "Ж")
    expected = ["45 женский", "30 мужской", "30 мужской", "100 Ж"]
    app.eventually("the four persons listed", lambda: items(app) == expected)

    # A click on the later of the two identical persons.
    item = list(the_list(app))[2]
    box, cell = app.extents(the_list(app)), app.extents(item)
    assert box.y <= cell.y and cell.y + cell.height <= box.y + box.height, "the item is not in sight"
    app.click(item)
    app.eventually("the boxes filled by the click", lambda: boxes(app) == ("30", "мужской"))
    assert app.focused(the_list(app))
    assert app.no_dialog()
    press(app, "Удалить")
    app.wait_dialog("Warning").press("OK")
    d = app.wait_dialog("Information")
    assert d.labels == ["Узел\nВозраст: 30\nПол: мужской\nудален из списка. "], d.labels
    d.press("OK")
    app.eventually("one of the two gone", lambda: items(app) == ["45 женский", "30 мужской", "100 Ж"])

    # The keyboard: each move picks the person it lands on, Enter picks again
    # what the boxes lost, Delete removes the highlighted person.
    app.click(list(the_list(app))[0])
    app.eventually("the first picked", lambda: boxes(app) == ("45", "женский"))
    app.key("Down", "Down")
    app.eventually("the third picked by the arrows", lambda: boxes(app) == ("100", "Ж"))
    app.key("Home")
    app.eventually("the first picked by Home", lambda: boxes(app) == ("45", "женский"))
    app.key("End", "Up")
    app.eventually("the second picked by End and Up", lambda: boxes(app) == ("30", "мужской"))
    for again in ("a click", "Enter"):
        app.replace_text(app.find("ПОЛ", "text"), "Ж")
        app.eventually("the sex retyped", lambda: boxes(app) == ("30", "Ж"))
        if again == "a click":
            app.click(list(the_list(app))[1])
        else:
            app.key("Tab", "Tab", "Tab", "Tab", "Tab")  # Add, Show, Del, DelAll, the list
            app.eventually("the focus back in the list", lambda: app.focused(the_list(app)))
            app.key("Return")
        app.eventually(f"the second picked again by {again}", lambda: boxes(app) == ("30", "мужской"))
    assert app.no_dialog()
    app.key("Delete")
    app.wait_dialog("Warning").press("OK")
    d = app.wait_dialog("Information")
    assert d.labels == ["Узел\nВозраст: 30\nПол: мужской\nудален из списка. "], d.labels
    d.press("OK")
    app.eventually("the highlighted one gone", lambda: items(app) == ["45 женский", "100 Ж"])

    press(app, "Удалить весь список")
    app.wait_dialog("Warning").press("OK")
    app.wait_dialog("Information").press("OK")
    app.eventually("the list emptied", lambda: items(app) == [])


def test_return_presses_the_focused_button(app):
    app.click(app.find("ВОЗРАСТ", "text"))
    app.type("41")
    app.key("Tab")
    app.type("М")
    app.key("Tab")
    app.eventually("the focus on Добавить", lambda: app.focused(app.find("Добавить", "push button")))
    app.key("Return")
    app.eventually("the boxes emptied by Return on Add", lambda: boxes(app) == ("", ""))
    assert app.no_dialog()
    show = app.find("Показать", "push button")
    for _ in range(4):  # from ВОЗРАСТ, where Add left the focus, to Показать
        if app.focused(show):
            break
        app.key("Tab")
    app.eventually("the focus on Показать", lambda: app.focused(show))
    app.key("KP_Enter")
    d = app.wait_dialog("agesort")
    assert d.text.startswith("Список:\n41 М"), d.text
    d.key("Return")  # in the dialog Return answers its default button
    assert app.no_dialog()


def painted(img):
    """The window's face colour in its corners and middle, nothing left black."""
    points = [(3, 3), (img.width - 4, 3), (3, img.height - 4), (img.width - 4, img.height - 4)]
    face = img.pixel(*points[0])
    return face != (0, 0, 0) and all(img.pixel(x, y) == face for x, y in points)


def test_a_message_dialog_offers_only_close_and_comes_back_with_the_window(app):
    press(app, "Показать")
    app.wait_dialog("agesort")
    dialog = app.x_window("agesort")
    assert app.offers_only_close(dialog), (app.xprop(dialog, "_NET_WM_ALLOWED_ACTIONS"),
                                           app.xprop(dialog, "_MOTIF_WM_HINTS"))
    app.minimize(app.wid)
    app.eventually("the window and its dialog minimised",
                   lambda: not app.mapped(app.wid) and not app.mapped(dialog))
    app.restore(app.wid)
    app.eventually("the window and its dialog back", lambda: app.mapped(app.wid) and app.mapped(dialog))
    app.eventually("both painted again", lambda: painted(app.screenshot()) and painted(app.screenshot(dialog)))
    d = app.wait_dialog("agesort")
    assert d.labels == ["В списке нет элементов."], d.labels
    d.press("OK")
    assert app.no_dialog()
    add(app, "5", "Ж")  # the window takes input again


def test_a_message_dialog_minimised_by_itself_comes_back_with_the_window(app):
    """Where the window manager offers a dialog minimise all the same, the
    dialog and the window it blocks go together and come back together: the
    program is never left behind a dialog nobody can see."""
    press(app, "Показать")
    app.wait_dialog("agesort")
    dialog = app.x_window("agesort")
    offered = "_NET_WM_ACTION_MINIMIZE" in (app.xprop(dialog, "_NET_WM_ALLOWED_ACTIONS") or "")
    app.minimize(dialog)
    if offered:
        app.eventually("the dialog and the window it blocks minimised together",
                       lambda: not app.mapped(dialog) and not app.mapped(app.wid))
    app.restore(app.wid)
    app.eventually("the window and its dialog back", lambda: app.mapped(app.wid) and app.mapped(dialog))
    d = app.wait_dialog("agesort")
    assert d.labels == ["В списке нет элементов."], d.labels
    d.press("OK")
    assert app.no_dialog()
    add(app, "5", "Ж")  # the window takes input again
