package net.minecraftforge.fart;

import com.quillmar.fakeforge.ToolArgs;
import java.nio.file.Files;
import java.nio.file.Paths;

/** The stand-in's renamer: the input followed by the names it was given. */
public final class Main {
    private Main() {}

    public static void main(String[] args) {
        ToolArgs.main("renamer", args, Main::run);
    }

    private static void run(ToolArgs args) throws Exception {
        byte[] input = Files.readAllBytes(args.input("--input"));
        byte[] names = Files.readAllBytes(args.input("--names"));
        ToolArgs.write(Paths.get(args.get("--output")), ToolArgs.concat(input, names));
        System.out.println("Renamed");
    }
}
