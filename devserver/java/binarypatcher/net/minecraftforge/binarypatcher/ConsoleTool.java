package net.minecraftforge.binarypatcher;

import com.quillmar.fakeforge.ToolArgs;
import java.nio.file.Files;
import java.nio.file.Paths;

/** The stand-in's patcher: the clean file followed by the patch. */
public final class ConsoleTool {
    private ConsoleTool() {}

    public static void main(String[] args) {
        ToolArgs.main("binarypatcher", args, ConsoleTool::run);
    }

    private static void run(ToolArgs args) throws Exception {
        byte[] clean = Files.readAllBytes(args.input("--clean"));
        byte[] patch = Files.readAllBytes(args.input("--apply"));
        ToolArgs.write(Paths.get(args.get("--output")), ToolArgs.concat(clean, patch));
        System.out.println("Patched");
    }
}
