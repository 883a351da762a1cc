package com.quillmar.fakeforge;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.HashMap;
import java.util.HashSet;
import java.util.Map;
import java.util.Set;

/**
 * Command-line options and file helpers shared by the stand-in's Forge tools, in a library of
 * its own so that a tool started without its classpath fails.
 */
public final class ToolArgs {
    private final Map<String, String> values = new HashMap<>();
    private final Set<String> flags = new HashSet<>();

    public ToolArgs(String[] args) {
        for (int i = 0; i < args.length; i++) {
            if (!args[i].startsWith("--"))
                throw new IllegalArgumentException("unexpected argument " + args[i]);
            if (i + 1 < args.length && !args[i + 1].startsWith("--"))
                values.put(args[i], args[++i]);
            else
                flags.add(args[i]);
        }
    }

    public String get(String name) {
        String value = values.get(name);
        if (value == null)
            throw new IllegalArgumentException("missing " + name);
        return value;
    }

    public boolean has(String name) {
        return flags.contains(name) || values.containsKey(name);
    }

    /** An input file that an earlier step must have written. */
    public Path input(String name) throws IOException {
        Path path = Paths.get(get(name));
        if (!Files.isRegularFile(path))
            throw new IOException("input " + name + " not found: " + path);
        return path;
    }

    public static void write(Path path, byte[] bytes) throws IOException {
        Path parent = path.toAbsolutePath().getParent();
        if (parent != null)
            Files.createDirectories(parent);
        Files.write(path, bytes);
    }

    public static byte[] concat(byte[]... parts) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        for (byte[] part : parts)
            out.writeBytes(part);
        return out.toByteArray();
    }

    /** Set to a number of seconds, every tool first waits that long: a step to stop mid-way. */
    public static final String STALL_VARIABLE = "QUILLMAR_FAKE_FORGE_STALL";
    /** While it waits, a tool's process id stands in the file this names; a second line once it has waited. */
    public static final String PID_FILE_VARIABLE = "QUILLMAR_FAKE_FORGE_PID_FILE";

    private static void stallWhenAsked() throws Exception {
        String seconds = System.getenv(STALL_VARIABLE);
        if (seconds == null || seconds.isEmpty())
            return;
        String pidFile = System.getenv(PID_FILE_VARIABLE);
        String pid = Long.toString(ProcessHandle.current().pid());
        if (pidFile != null && !pidFile.isEmpty())
            write(Paths.get(pidFile), (pid + "\n").getBytes());
        Thread.sleep((long) (Double.parseDouble(seconds) * 1000));
        if (pidFile != null && !pidFile.isEmpty())
            write(Paths.get(pidFile), (pid + "\nwaited\n").getBytes());
    }

    /** Runs a tool's body; any failure is printed and ends the process with 1. */
    public static void main(String tool, String[] args, Body body) {
        try {
            stallWhenAsked();
            body.run(new ToolArgs(args));
        } catch (Exception e) {
            System.out.println(tool + " failed: " + e.getMessage());
            System.exit(1);
        }
    }

    public interface Body {
        void run(ToolArgs args) throws Exception;
    }
}
