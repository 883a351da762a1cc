package com.quillmar.fakegame;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;

/**
 * Ways for the stand-in game to end badly, each leaving what the real game, Forge or the JVM
 * leave when it happens: lines on its output, in logs/latest.log, in a crash report, and an exit
 * code or a signal. The name comes from QUILLMAR_FAKE_GAME_CRASH or the file fake-game/crash.
 */
final class CrashScenario {
    final List<String> output;
    final List<String> log;
    final List<String> report;
    final int exitCode;
    final int signal;  // 0: none

    private CrashScenario(List<String> output, List<String> log, List<String> report, int exitCode, int signal) {
        this.output = output;
        this.log = log;
        this.report = report;
        this.exitCode = exitCode;
        this.signal = signal;
    }

    static CrashScenario chosen(Path record) throws IOException {
        String name = System.getenv("QUILLMAR_FAKE_GAME_CRASH");
        Path file = record.resolve("crash");
        if ((name == null || name.isEmpty()) && Files.exists(file))
            name = new String(Files.readAllBytes(file), StandardCharsets.UTF_8).trim();
        return name == null || name.isEmpty() ? null : named(name);
    }

    private static List<String> lines(String... lines) {
        return Arrays.asList(lines);
    }

    static CrashScenario named(String name) {
        switch (name) {
            case "heap":
                return new CrashScenario(
                        lines("Exception in thread \"Render thread\" java.lang.OutOfMemoryError: Java heap space",
                              "\tat java.base/java.util.Arrays.copyOf(Arrays.java:3537)"),
                        lines("Game crashed: java.lang.OutOfMemoryError: Java heap space"),
                        lines("Description: Unexpected error", "", "java.lang.OutOfMemoryError: Java heap space"),
                        -1, 0);
            case "machine-memory":
                return new CrashScenario(
                        lines("#", "# There is insufficient memory for the Java Runtime Environment to continue.",
                              "# Native memory allocation (mmap) failed to map 268435456 bytes for G1 virtual space"),
                        lines(), lines(), 1, 0);
            case "killed":
                return new CrashScenario(lines(), lines(), lines(), 0, 9);
            case "gpu":
                return new CrashScenario(
                        lines("#", "# A fatal error has been detected by the Java Runtime Environment:", "#",
                              "#  EXCEPTION_ACCESS_VIOLATION (0xc0000005) at pc=0x00007ffb1a2b3c4d, pid=4242, tid=4243",
                              "# Problematic frame:", "# C  [atio6axx.dll+0x1a2b3c]"),
                        lines(), lines(), 1, 0);
            case "missing-mod":
                return new CrashScenario(lines(),
                        lines("[main/ERROR] [net.minecraftforge.fml.loading.ModSorter/LOADING]: Missing or unsupported mandatory dependencies:",
                              "\tMod ID: 'geckolib', Requested by: 'quillmarmobs', Expected range: '[4.2,)', Actual version: '[MISSING]'"),
                        lines(), 1, 0);
            case "duplicate-mod":
                return new CrashScenario(lines(),
                        lines("[main/ERROR] [net.minecraftforge.fml.loading.UniqueModListBuilder/LOADING]: Found duplicate mods:",
                              "\tMod ID: 'jei' from mod files: jei-1.20.1-15.2.0.27.jar, jei-1.20.1-15.3.0.4.jar"),
                        lines(), 1, 0);
            case "mod-failed":
                return new CrashScenario(lines(),
                        lines("net.minecraftforge.fml.ModLoadingException: Quillmar Mobs (quillmarmobs) has failed to load correctly"),
                        lines(), 1, 0);
            case "config":
                return new CrashScenario(lines(),
                        lines("[main/ERROR] [net.minecraftforge.fml.config.ConfigTracker/CONFIG]: Failed loading config file jei-client.toml of type CLIENT for modid jei"),
                        lines(), 1, 0);
            case "mixin":
                return new CrashScenario(
                        lines("Mixin [quillmarmobs.mixins.json:MixinWindow] from phase [DEFAULT] in config [quillmarmobs.mixins.json] FAILED during APPLY"),
                        lines(), lines(), 1, 0);
            case "corrupt":
                return new CrashScenario(lines("Caused by: java.util.zip.ZipException: zip END header not found"),
                        lines(), lines(), 1, 0);
            case "access-violation":
                // What Windows reports for an access violation; elsewhere the system keeps the low byte.
                return new CrashScenario(lines(), lines(), lines(), 0xC0000005, 0);
            case "java-old":
                return new CrashScenario(
                        lines("java.lang.UnsupportedClassVersionError: com/quillmar/mobs/Mod has been compiled by a more recent version of the Java Runtime (class file version 65.0), this version of the Java Runtime only recognizes class file versions up to 61.0"),
                        lines(), lines(), 1, 0);
            default:
                throw new IllegalArgumentException("no crash scenario named " + name);
        }
    }
}
