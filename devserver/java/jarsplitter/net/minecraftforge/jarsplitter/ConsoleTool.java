package net.minecraftforge.jarsplitter;

import com.quillmar.fakeforge.ToolArgs;
import java.io.ByteArrayOutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;

/**
 * The stand-in's jar splitter: the client jar's classes go to the slim file, everything else to
 * the extra file, each as "name\nsize\n" and the bytes, by name. The stand-in knows the result's
 * SHA-1s in advance, as Forge's profile does.
 */
public final class ConsoleTool {
    private ConsoleTool() {}

    public static void main(String[] args) {
        ToolArgs.main("jarsplitter", args, ConsoleTool::run);
    }

    private static void run(ToolArgs args) throws Exception {
        args.input("--srg");
        ByteArrayOutputStream slim = new ByteArrayOutputStream();
        ByteArrayOutputStream extra = new ByteArrayOutputStream();
        try (ZipFile jar = new ZipFile(args.input("--input").toFile())) {
            List<String> names = new ArrayList<>();
            for (ZipEntry entry : Collections.list(jar.entries()))
                if (!entry.isDirectory())
                    names.add(entry.getName());
            Collections.sort(names);
            for (String name : names) {
                byte[] bytes = jar.getInputStream(jar.getEntry(name)).readAllBytes();
                ByteArrayOutputStream out = name.endsWith(".class") ? slim : extra;
                out.writeBytes((name + "\n" + bytes.length + "\n").getBytes(StandardCharsets.UTF_8));
                out.writeBytes(bytes);
            }
        }
        ToolArgs.write(Paths.get(args.get("--slim")), slim.toByteArray());
        ToolArgs.write(Paths.get(args.get("--extra")), extra.toByteArray());
        System.out.println("Split done");
    }
}
