// Prints the text on the display's clipboard, read through GTK's clipboard, for the window
// tests that check what a copy button put there.
#include <gtk/gtk.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) return 2;
    gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    if (text == nullptr) return 1;
    std::fputs(text, stdout);
    g_free(text);
    return 0;
}
