package com.quillmar.fakegame;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.time.LocalTime;
import java.time.format.DateTimeFormatter;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.TreeMap;

/**
 * The stand-in game's body, in a library of its own so that a start without the full classpath
 * fails. It writes logs/latest.log like the game does, records the command line and environment it was
 * started with and whether the launcher's ticket was there under fake-game/, and exits with the code found in fake-game/exit_code (0 without one).
 * With QUILLMAR_FAKE_GAME_WINDOW set to a number of seconds it first shows a window for that
 * long (see GameWindow), so that a demo has a game to look at.
 */
public final class GameRecord {
    private GameRecord() {}

    public static int run(String[] args) throws IOException {
        Path gameDir = Paths.get(option(args, "--gameDir", "."));
        Path record = gameDir.resolve("fake-game");
        Files.createDirectories(record);
        Files.write(record.resolve("command.txt"), escaped(commandLine(args)), StandardCharsets.UTF_8);
        Files.write(record.resolve("main_args.txt"), escaped(Arrays.asList(args)), StandardCharsets.UTF_8);
        // Whether the launcher's game ticket was there while the game ran.
        Path ticket = gameDir.resolve("config").resolve("quillmar-local").resolve("session.json");
        Files.write(record.resolve("session.txt"), Arrays.asList(Files.exists(ticket) ? "present" : "missing"),
                StandardCharsets.UTF_8);

        // The environment it was started with, one NAME=value per line in name order.
        List<String> environment = new ArrayList<>();
        new TreeMap<>(System.getenv()).forEach((name, value) -> environment.add(name + "=" + value));
        Files.write(record.resolve("environment.txt"), escaped(environment), StandardCharsets.UTF_8);

        int code = 0;
        Path exitFile = record.resolve("exit_code");
        if (Files.exists(exitFile))
            code = Integer.parseInt(new String(Files.readAllBytes(exitFile), StandardCharsets.UTF_8).trim());

        GameWindow.showIfAsked(args);
        CrashScenario crash = CrashScenario.chosen(record);
        if (crash != null)
            code = crash.exitCode;

        List<String> log = new ArrayList<>();
        log.add(line("INFO", "Setting user: " + option(args, "--username", "?")));
        log.add(line("INFO", "Fake game " + option(args, "--version", "?") + " started"));
        String forge = System.getProperty("fakegame.forge");
        if (forge != null)
            log.add(line("INFO", forge));
        if (code != 0)
            log.add(line("FATAL", "Game crashed: the fake game was told to exit with " + code));
        if (crash != null)
            log.addAll(crash.log);
        log.add(line("INFO", "Stopping!"));
        Files.createDirectories(gameDir.resolve("logs"));
        Files.write(gameDir.resolve("logs").resolve("latest.log"), log, StandardCharsets.UTF_8);
        if (crash != null)
            endBadly(gameDir, crash);
        return code;
    }

    private static void endBadly(Path gameDir, CrashScenario crash) throws IOException {
        for (String line : crash.output)
            System.out.println(line);
        System.out.flush();
        if (!crash.report.isEmpty()) {
            Path reports = gameDir.resolve("crash-reports");
            Files.createDirectories(reports);
            List<String> report = new ArrayList<>(Arrays.asList("---- Minecraft Crash Report ----", ""));
            report.addAll(crash.report);
            Files.write(reports.resolve("crash-" + System.currentTimeMillis() + "-client.txt"), report,
                    StandardCharsets.UTF_8);
        }
        if (crash.signal != 0) {
            // The system's own end for the process, as when the kernel kills it for memory.
            new ProcessBuilder("kill", "-" + crash.signal, Long.toString(ProcessHandle.current().pid()))
                    .inheritIO().start();
            try {
                Thread.sleep(10_000);
            } catch (InterruptedException ignored) {
                Thread.currentThread().interrupt();
            }
        }
    }

    public static String option(String[] args, String name, String fallback) {
        for (int i = 0; i + 1 < args.length; i++)
            if (args[i].equals(name))
                return args[i + 1];
        return fallback;
    }

    // Everything after the program itself, as the system started us. Linux keeps it whole in
    // /proc (ProcessHandle stops at the first empty argument); elsewhere ProcessHandle, or only
    // the main arguments where the system doesn't tell.
    private static List<String> commandLine(String[] args) throws IOException {
        Path proc = Paths.get("/proc/self/cmdline");
        if (Files.isReadable(proc)) {
            String all = new String(Files.readAllBytes(proc), StandardCharsets.UTF_8);
            List<String> parts = new ArrayList<>(Arrays.asList(all.split("\0", -1)));
            parts.remove(parts.size() - 1);  // after the final NUL
            return parts.subList(1, parts.size());
        }
        return ProcessHandle.current().info().arguments().map(Arrays::asList).orElse(Arrays.asList(args));
    }

    private static List<String> escaped(List<String> lines) {
        List<String> out = new ArrayList<>();
        for (String line : lines)
            out.add(line.replace("\\", "\\\\").replace("\n", "\\n"));
        return out;
    }

    private static String line(String level, String message) {
        String time = LocalTime.now().format(DateTimeFormatter.ofPattern("HH:mm:ss"));
        return "[" + time + "] [main/" + level + "]: " + message;
    }
}
