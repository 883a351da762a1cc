package com.quillmar.fakegame;

import java.awt.BorderLayout;
import java.awt.Dimension;
import java.awt.Font;
import java.awt.GraphicsEnvironment;
import java.util.ArrayList;
import java.util.List;
import javax.swing.BorderFactory;
import javax.swing.JFrame;
import javax.swing.JLabel;
import javax.swing.JScrollPane;
import javax.swing.JTextArea;
import javax.swing.SwingUtilities;
import javax.swing.WindowConstants;

/**
 * A window that stands for the game while it "runs": titled like the game, listing the
 * arguments the launcher gave it. Shown only when QUILLMAR_FAKE_GAME_WINDOW names a number of
 * seconds and the runtime can draw; a headless runtime or a missing display just skips it.
 */
final class GameWindow {
    static final String SECONDS_VARIABLE = "QUILLMAR_FAKE_GAME_WINDOW";

    private GameWindow() {}

    static void showIfAsked(String[] args) {
        double seconds = requestedSeconds(System.getenv(SECONDS_VARIABLE));
        if (seconds <= 0)
            return;
        try {
            if (GraphicsEnvironment.isHeadless())
                return;
            JFrame[] frame = new JFrame[1];
            SwingUtilities.invokeAndWait(() -> frame[0] = open(args, seconds));
            Thread.sleep((long) (seconds * 1000));
            SwingUtilities.invokeAndWait(frame[0]::dispose);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        } catch (Exception | LinkageError | java.awt.AWTError e) {
            // No window then: the game's record and exit code matter, not the picture.
        }
    }

    static double requestedSeconds(String value) {
        if (value == null)
            return 0;
        try {
            double seconds = Double.parseDouble(value.trim());
            return Double.isFinite(seconds) ? Math.min(seconds, 3600) : 0;
        } catch (NumberFormatException e) {
            return 0;
        }
    }

    private static JFrame open(String[] args, double seconds) {
        String mc = GameRecord.option(args, "--fml.mcVersion", GameRecord.option(args, "--version", "?"));
        JFrame frame = new JFrame("Minecraft* " + mc + " (fake game)");
        frame.setDefaultCloseOperation(WindowConstants.DISPOSE_ON_CLOSE);

        String player = GameRecord.option(args, "--username", "?");
        JLabel heading = new JLabel(String.format("Playing as %s; closes by itself after %.0f s", player, seconds));
        heading.setBorder(BorderFactory.createEmptyBorder(8, 10, 8, 10));

        JTextArea shown = new JTextArea(String.join("\n", withoutSecrets(args)));
        shown.setEditable(false);
        shown.setFont(new Font(Font.MONOSPACED, Font.PLAIN, 12));
        JScrollPane scroll = new JScrollPane(shown);
        scroll.setPreferredSize(new Dimension(720, 420));

        frame.getContentPane().add(heading, BorderLayout.NORTH);
        frame.getContentPane().add(scroll, BorderLayout.CENTER);
        frame.pack();
        frame.setLocationRelativeTo(null);
        frame.setVisible(true);
        return frame;
    }

    // The launcher's session token is on the command line; a screenshot of the demo shouldn't show it.
    private static List<String> withoutSecrets(String[] args) {
        List<String> shown = new ArrayList<>();
        for (int i = 0; i < args.length; i++) {
            boolean secret = i > 0 && args[i - 1].equals("--accessToken");
            shown.add(secret ? "********" : args[i]);
        }
        return shown;
    }
}
