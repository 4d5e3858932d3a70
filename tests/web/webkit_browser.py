#!/usr/bin/python3
"""A bare WebKitGTK window for WebKitWebDriver to drive, as a phone shows a
page: MiniBrowser will not make its window narrower than 447 pixels. The
driver starts it with the arguments that the test gives it, --automation
among them, which lets the driver in; --no-javascript and --no-cache set up
a session as a test needs it, --dark asks pages for their dark colours,
and --data names the folder where what pages keep (service workers, their
caches) lies."""

import argparse
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import Gtk, WebKit2  # noqa: E402  pylint: disable=wrong-import-position

WIDTH = 320
HEIGHT = 640


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--automation", action="store_true", required=True)
    parser.add_argument("--no-javascript", action="store_true")
    parser.add_argument("--no-cache", action="store_true")
    parser.add_argument("--dark", action="store_true")
    parser.add_argument("--data", required=True)
    options = parser.parse_args()

    if options.dark:
        Gtk.Settings.get_default().props.gtk_application_prefer_dark_theme = True
    data = WebKit2.WebsiteDataManager(base_data_directory=options.data,
                                      base_cache_directory=options.data)
    context = WebKit2.WebContext(website_data_manager=data)
    if options.no_cache:
        context.set_cache_model(WebKit2.CacheModel.DOCUMENT_VIEWER)
    context.set_automation_allowed(True)
    settings = WebKit2.Settings(enable_javascript=not options.no_javascript,
                                enable_developer_extras=False)
    # Held here, or Python would let each window go.
    windows = []

    def new_view(_session):
        view = WebKit2.WebView(web_context=context, settings=settings,
                               is_controlled_by_automation=True)
        window = Gtk.Window(default_width=WIDTH, default_height=HEIGHT)
        window.add(view)
        view.connect("close", lambda _view: window.destroy())
        window.show_all()
        window.get_window().focus(0)
        windows.append(window)
        return view

    def started(_context, session):
        info = WebKit2.ApplicationInfo()
        info.set_name("tarven-webkit")
        info.set_version(1, 0, 0)
        session.set_application_info(info)
        session.connect("create-web-view", new_view)

    context.connect("automation-started", started)
    Gtk.main()


if __name__ == "__main__":
    sys.exit(main())
